// The voice, PCM and drum tables that the configuration file fills. They
// start zeroed; whatever the file does not list stays 0 or empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kProgramRows = 129;   // programs 0 to 127, and one spare row
constexpr int kDrumKeyRows = 129;   // keys 0 to 128
constexpr int kDrumSets = 16;
constexpr int kPcmNumbers = 256;

struct ProgramRow {
    std::int16_t pcm_number = 0;
    std::int16_t envelope = 0;
    std::int16_t octave = 0;
    std::int16_t level_offset = 0;
    // Columns 5 and 6: when extra_voice_value is not 0, the voice change also
    // sends the driver's extra voice command, with extra_voice_parameter
    // before extra_voice_value among its operands.
    std::int16_t extra_voice_value = 0;
    std::int16_t extra_voice_parameter = 0;
};

struct ProgramTable {
    std::array<ProgramRow, kProgramRows> rows{};
    std::array<bool, kProgramRows> listed{};   // a *program section has a row for it
};

struct DrumKeyRow {
    std::int16_t pcm_number = 0;
    std::int16_t envelope = 0;
    std::int16_t note = 0;
    std::int16_t level_offset = 0;
    std::int16_t pan = 0;
};

struct DrumSet {
    std::array<DrumKeyRow, kDrumKeyRows> keys{};
    std::array<bool, kDrumKeyRows> listed{};   // its *drum section has a row for the key
};

struct DrumSetTable {
    std::int16_t count = 0;                              // drum sets that programs select
    std::array<std::int16_t, kDrumSets> program{};       // program that selects set i
    std::array<DrumSet, kDrumSets> sets{};
};

struct PcmFileTable {
    std::array<std::string, kPcmNumbers> name;
};

struct Configuration {
    ProgramTable programs;
    DrumSetTable drums;
    PcmFileTable pcm_files;
    // The "sustain" section: 0 ignores the sustain pedal (controller 64), as
    // the driver knows none; any other number applies it to melodic notes.
    bool sustain = false;
};

// A row that the file did not list: what any index outside the tables reads as.
const ProgramRow& program_row(const Configuration& config, int program);
const DrumKeyRow& drum_key_row(const Configuration& config, int set, int key);
const DrumKeyRow& drum_key_row(const DrumSet& set, int key);

bool sustain_applied(const Configuration& config);

// The first drum set below DrumSetTable.count whose program is the given
// one; drum set 0 when none is.
int drum_set_for_program(const Configuration& config, int program);
