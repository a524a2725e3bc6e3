// What a song's comparison with its .fm file adds to the piano roll: the
// song's notes that the file drops, moves or folds by octaves, and the song's
// markers. Times are output ticks; each note stands in the lane of output
// channel `channel` (from 0), the first channel of the track it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RollNote {
    std::size_t channel = 0;
    bool drum = false;
    // A note byte, as written (folded: before the fold, so it may lie
    // outside the bytes); a drum hit's is the drum pitch of its key.
    int pitch = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t played = 0;   // moved: where the driver starts it
};

struct RollLabel {
    std::uint64_t time = 0;
    std::string text;
    bool cue = false;           // a cue point, else a marker
};

struct RollMarks {
    std::string song_name;
    std::vector<RollNote> dropped;
    std::vector<RollNote> moved;
    std::vector<RollNote> folded;
    std::vector<RollLabel> labels;
    long not_drawn = 0;         // findings counted but not listed, or of no channel
};
