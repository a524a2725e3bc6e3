// The comparison of a song with the .fm file made from it: what the song asks
// for, read from the song, against what the driver will play, read from the
// .fm file, and every difference explained by the converter's rules or
// listed as unexplained.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compare/report.h"
#include "config/tables.h"

struct CompareInput {
    std::string song_path;
    std::vector<std::uint8_t> song;      // the Standard MIDI File
    std::string fm_path;
    std::vector<std::uint8_t> fm;        // the .fm file
    std::string config_path;
    // nullptr: no configuration given, and the sustain pedal taken as
    // ignored, as the converter's default is. A configuration whose
    // "sustain" section applies the pedal makes the notes it holds last as
    // the converter lengthens them.
    const Configuration* config = nullptr;
};

// Throws CompareError, its message beginning with the file's name, for a
// file that cannot be read as what it should be.
ComparisonReport compare_song(const CompareInput& input);
