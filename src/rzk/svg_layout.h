// Where a piano roll puts things: systems of a fixed number of bars, one
// under the other on a page of a fixed width, each with one lane per
// channel, labelled.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rzk/song.h"

constexpr double kSvgPageWidth = 1600.0;
constexpr double kSvgLabelWidth = 250.0;   // lane labels, then the pitch axis
constexpr double kSvgMargin = 10.0;
constexpr double kSvgTimelineWidth = kSvgPageWidth - kSvgLabelWidth - kSvgMargin;
constexpr std::size_t kSvgBarsPerSystem = 8;
// Longer music gets more bars to a system, so that the page stays this
// many systems long.
constexpr std::size_t kSvgMaxSystems = 150;
constexpr double kSvgBarNumbers = 16.0;    // the strip above each system's lanes
constexpr double kSvgSystemGap = 18.0;

struct SvgLane {
    double top = 0.0;          // from the top of the system's first lane
    double height = 0.0;
    bool drum = false;
    bool has_notes = false;
    std::uint8_t low = 0;      // the pitch range of its notes
    std::uint8_t high = 0;
    std::size_t part = 0;
    std::string label;         // channel number, part name, voice or drum
};

struct SvgSystem {
    std::uint64_t start = 0;   // output ticks
    std::uint64_t end = 0;
    std::size_t first_bar = 0; // index in SvgLayout::bars
    std::size_t bars = 0;
    double top = 0.0;          // of its bar numbers
};

struct SvgLayout {
    double per_tick = 0.0;     // pixels
    double top = 0.0;          // of the first system, below the title and legend
    double height = 0.0;       // of the page
    std::vector<SvgLane> lanes;
    double lanes_height = 0.0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bars;   // start, bar number
    std::vector<SvgSystem> systems;
};

// `end` is the length of the music in ticks; `top` where the systems begin.
SvgLayout layout_piano_roll(const FmSong& song, std::uint64_t end, double top);

// The y of a pitch in a melodic lane, as an offset from the lane's top.
double pitch_offset(const SvgLane& lane, std::uint8_t pitch);
