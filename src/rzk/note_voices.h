// The voice each note of a channel was struck with: the last PCM number,
// envelope and drum pitch selected before its attack.
#pragma once

#include <cstdint>
#include <vector>

#include "rzk/playback.h"

struct NoteVoice {
    std::int16_t pcm = -1;          // operand of the last 0x73, -1 when none
    std::int16_t envelope = -1;     // operand of the last 0x78 (envelope + 15)
    std::int16_t drum_pitch = -1;   // operand of the last 0xFC
};

// One entry per note of `play`, in the order of play.notes.
std::vector<NoteVoice> note_voices(const ChannelPlayback& play);

// The voice of the channel's first note; for a channel without notes, the
// last selection in it.
NoteVoice first_voice(const ChannelPlayback& play);
