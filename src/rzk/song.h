// An .fm file played whole for a rendering: its header and every channel
// played.
#pragma once

#include <string>
#include <vector>

#include "rzk/channel_walk.h"
#include "rzk/fm_image.h"
#include "rzk/playback.h"

struct FmSong {
    FmHeader header;
    std::vector<ChannelPlayback> plays;   // one per channel while `errors` is empty
    // "channel 3 at 2208: <why>" for a channel that could not be walked or
    // played whole; the playback stops at the first that hits a limit.
    std::vector<std::string> errors;
};

// Throws FmError when the file is shorter than the header. The notes and
// events refer to the file's bytes. Each channel's walk is let go once it is
// played, so only what the rendering needs is held.
FmSong load_song(const FmBytes& file);

// The end of the last item or note of any channel, in output ticks.
std::uint64_t song_length(const FmSong& song);

// Beats per minute of a tempo value: the driver's value is 3450 / bpm.
double tempo_bpm(std::uint16_t value);
