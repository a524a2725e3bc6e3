// Which output channels each track of the song became. The channels stand in
// track order, slot by slot, and each carries its track's number less 2 (0
// for tracks 1 and 2) in its preamble; the song tells which tracks write
// channels at all. Where tracks 1 and 2 both do, the border between them is
// where the channels begin to fit track 2's notes and hits better.
#pragma once

#include <vector>

#include "compare/output_channels.h"
#include "compare/song_walk.h"

struct TrackChannels {
    std::vector<std::vector<int>> of_track;   // by song track index: channel indices (0-based), in slot order
    std::vector<int> unassigned;              // channels that fit no track
};

TrackChannels assign_channels(const SongData& song, const OutputFile& output);
