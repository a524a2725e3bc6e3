/*
 * Bounds-checked lookups over a filled configuration. The row getters return references, either
 * into the caller's configuration or to a shared zero row, so a table row is valid only as long as
 * its configuration.
 */
#include "config/tables.h"

namespace {
const ProgramRow kUnlistedProgram{};
const DrumKeyRow kUnlistedKey{};
}

const ProgramRow& program_row(const Configuration& config, int program)
{
    if (program < 0 || program >= kProgramRows)
        return kUnlistedProgram;
    return config.programs.rows[static_cast<std::size_t>(program)];
}

const DrumKeyRow& drum_key_row(const Configuration& config, int set, int key)
{
    if (set < 0 || set >= kDrumSets)
        return kUnlistedKey;
    return drum_key_row(config.drums.sets[static_cast<std::size_t>(set)], key);
}

const DrumKeyRow& drum_key_row(const DrumSet& set, int key)
{
    if (key < 0 || key >= kDrumKeyRows)
        return kUnlistedKey;
    return set.keys[static_cast<std::size_t>(key)];
}

bool sustain_applied(const Configuration& config)
{
    return config.sustain;
}

int drum_set_for_program(const Configuration& config, int program)
{
    const DrumSetTable& drums = config.drums;
    // The second bound keeps the index inside the array whatever count holds. With count 0 the
    // loop never runs and set 0 is the answer.
    for (int set = 0; set < drums.count && set < kDrumSets; ++set)
        if (drums.program[static_cast<std::size_t>(set)] == program)
            return set;
    return 0;
}
