// The parts of a file: the converter writes each track's channels one after
// the other, the first (slot 0) carrying the track's name, and gives every
// channel of a track the same track index.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rzk/playback.h"

struct ChannelPart {
    std::size_t part = 0;   // counted from 0 in file order
    int voice = 0;          // counted from 1 among the part's melodic channels; 0 for drums
    int voices = 0;         // the part's melodic channels
    const std::string* name = nullptr;   // the part's name, when a channel of it has one
};

// A channel starts a new part when it has a name or a track index other than
// the channel before it.
std::vector<ChannelPart> channel_parts(const std::vector<ChannelPlayback>& plays);
