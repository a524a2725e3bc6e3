// An .fm file read whole: its header, every channel walked and played, and
// the bars of its time signatures.
#pragma once

#include <vector>

#include "rzk/bar_map.h"
#include "rzk/channel_walk.h"
#include "rzk/fm_image.h"
#include "rzk/playback.h"

struct FmSong {
    FmHeader header;
    std::vector<ChannelWalk> walks;
    std::vector<ChannelPlayback> plays;
    BarMap bars;
};

// Throws FmError when the file is shorter than the header. Channels that
// cannot be walked keep their error in their ChannelWalk.
FmSong load_song(const FmBytes& file);

// "channel 3 at 2208: <why>" for every channel whose walk stopped short or
// whose playback hit the step limit.
std::vector<std::string> song_errors(const FmSong& song);

// The end of the last item or note of any channel, in output ticks.
std::uint64_t song_length(const FmSong& song);

// "C4" for note byte 48: byte 0 is C0, twelve bytes to the octave.
std::string note_name(std::uint8_t pitch);

// Beats per minute of a tempo value: the driver's value is 3450 / bpm.
double tempo_bpm(std::uint16_t value);
