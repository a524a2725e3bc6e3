/*
 * Flattens a configuration into a VoiceMap: one entry for each of the 128 programs, then 128 key
 * entries for each drum set, set after set, so that key 5 of set 2 is drum_keys[261].
 */
#include "preview_config.h"

#include <algorithm>

#include "base/small_integers.h"
#include "config/tables.h"

VoiceMap voice_map_of(const Configuration& config)
{
    VoiceMap map;
    map.configured = true;
    for (int p = 0; p < 128; ++p) {
        const ProgramRow& row = program_row(config, p);
        // The added 15 moves the envelope up, so -15 is stored as 0.
        map.programs.push_back({low_byte(row.pcm_number), low_byte(row.envelope + 15), row.octave});
    }
    // The sets that programs choose, in the order they are tried; set 0 is
    // also the one chosen when no program matches.
    const int sets = std::max<int>(1, std::min<int>(config.drums.count, kDrumSets));
    for (int set = 0; set < sets; ++set) {
        const int chooser = config.drums.count > 0 ? config.drums.program[static_cast<std::size_t>(set)] : 0;
        // A chooser outside 0 to 127 counts as program 0.
        const std::uint8_t program = chooser >= 0 && chooser < 128 ? static_cast<std::uint8_t>(chooser) : 0;
        for (int key = 0; key < 128; ++key) {
            const DrumKeyRow& row = drum_key_row(config, set, key);
            map.drum_keys.push_back({program, static_cast<std::uint8_t>(key), low_byte(row.pcm_number),
                                     low_byte(row.envelope + 15), low_byte(row.note)});
        }
    }
    return map;
}
