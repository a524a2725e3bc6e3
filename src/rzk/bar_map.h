// Bars and beats from the time signatures of a file (4/4 until the first).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rzk/playback.h"

struct BarSegment {
    std::uint64_t start = 0;     // output ticks
    std::uint64_t first_bar = 1; // number of the bar that starts at `start`
    std::uint32_t numerator = 4;
    std::uint32_t denominator = 4;
};

struct BarMap {
    std::vector<BarSegment> segments;   // ascending start, the first at 0
};

// Collects the time signatures of every channel. A signature with a numerator
// of 0 or a denominator that is no power of two from 1 to 128 is passed over.
// One that falls inside a bar cuts that bar short: a new bar starts with it.
BarMap build_bar_map(const std::vector<ChannelPlayback>& channels);

struct BarPosition {
    std::uint64_t bar = 1;
    std::uint32_t beat = 1;
    std::uint32_t ticks = 0;   // output ticks after the beat
};

BarPosition bar_position(const BarMap& map, std::uint64_t time);
// "bar:beat", with "+ticks" when the time is not on a beat.
std::string format_bar_position(const BarMap& map, std::uint64_t time);
// The bars that start before `end`, each with its number: every bar, or with
// `min_spacing` every n-th bar of a signature so that lines stand at least
// that many ticks apart (the first bar of every signature is always there).
std::vector<std::pair<std::uint64_t, std::uint64_t>> bar_lines(const BarMap& map, std::uint64_t end,
                                                               std::uint64_t min_spacing = 0);
