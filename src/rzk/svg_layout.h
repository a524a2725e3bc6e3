// Where a piano roll puts things: systems of a fixed number of bars, one
// under the other on a page of a fixed width, each with one lane for the
// melodic channels of every part and one for its drum channels, labelled.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rzk/roll_marks.h"
#include "rzk/song.h"
#include "rzk/voice_map.h"

constexpr double kSvgPageWidth = 1600.0;
constexpr double kSvgLabelWidth = 250.0;   // lane labels, then the pitch axis
constexpr double kSvgMargin = 10.0;
constexpr double kSvgTimelineWidth = kSvgPageWidth - kSvgLabelWidth - kSvgMargin;
constexpr std::size_t kSvgBarsPerSystem = 8;
// Longer music gets more bars to a system, so that the page stays this
// many systems long.
constexpr std::size_t kSvgMaxSystems = 150;
constexpr double kSvgBarNumbers = 16.0;    // the strip above each system's lanes
constexpr double kSvgMarkerRows = 24.0;    // above it, for the song's markers when there are any
constexpr double kSvgSystemGap = 18.0;
constexpr double kSvgSemitone = 3.0;       // pixels a semitone in a melodic lane
constexpr double kSvgDrumRow = 8.0;

struct SvgLane {
    double top = 0.0;          // from the top of the system's first lane
    double height = 0.0;
    bool drum = false;
    std::size_t part = 0;
    std::vector<std::size_t> channels;   // the part's channels with notes, of this kind
    int low = 0;               // melodic: the pitch range of its notes and marks
    int high = 0;
    std::vector<int> rows;     // drums: the drum pitch of each row, from the top
    std::vector<std::string> row_names;
    std::string label;         // MIDI channels and part
    std::string channels_text; // the output channels drawn in it
};

struct SvgSystem {
    std::uint64_t start = 0;   // output ticks
    std::uint64_t end = 0;
    std::size_t first_bar = 0; // index in SvgLayout::bars
    std::size_t bars = 0;
    double top = 0.0;          // of its marker rows or bar numbers
};

struct SvgLayout {
    double per_tick = 0.0;     // pixels
    double top = 0.0;          // of the first system, below the title and legend
    double height = 0.0;       // of the page
    double marker_rows = 0.0;  // above each system's bar numbers
    std::vector<SvgLane> lanes;
    // By part: its melodic lane and its drum lane, -1 for none.
    std::vector<std::pair<int, int>> part_lanes;
    std::vector<std::size_t> part_of_channel;
    std::vector<std::string> silent;     // parts without notes or marks: channel number and name
    double lanes_height = 0.0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bars;   // start, bar number
    std::vector<SvgSystem> systems;
};

// `end` is the length of the music in ticks; `top` where the systems begin.
// The marks, when there are any, widen the lanes to hold them.
SvgLayout layout_piano_roll(const FmSong& song, const VoiceMap& voices, const RollMarks* marks, std::uint64_t end,
                            double top);

// The y of a system's first lane.
double lanes_top(const SvgLayout& layout, const SvgSystem& system);
// The y of a pitch in a melodic lane, or of a drum pitch's row in a drum
// lane (-1 when the lane has no such row), as an offset from the lane's top.
double pitch_offset(const SvgLane& lane, int pitch);
// The lane of a channel's part that draws a note of its kind, or nullptr.
const SvgLane* lane_for(const SvgLayout& layout, std::size_t channel, bool drum);
// The drum pitch that a drum channel's row stands for.
int drum_row_pitch(const ChannelPlayback& play);
