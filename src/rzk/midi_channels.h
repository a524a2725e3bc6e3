// Which MIDI channel each channel of a song plays on in a MIDI rendering.
#pragma once

#include <vector>

#include "rzk/song.h"
#include "rzk/voice_map.h"

constexpr int kDrumMidiChannel = 9;   // MIDI channel 10

// Drum channels on MIDI channel 10. Without a configuration every other
// channel gets a MIDI channel of its own; with one, the channels of a part
// that start on the same program share one, as the notes of the track they
// came from did. Either way the channels are handed out in order, 10 left
// out, wrapping round after 16.
std::vector<int> midi_channels(const FmSong& song, const VoiceMap& map);
