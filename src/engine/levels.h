// The level of a note in the sound driver's units: volume x expression x
// velocity taken to the power 0.333, bent by a fixed quadratic curve, offset
// by the voice's level, the switches and the sends, then scaled by 87 / 127
// and raised by 40.
#pragma once

#include <cstdint>

#include "engine/conversion.h"
#include "engine/cube_root_steps.h"
#include "engine/level_curve.h"

// (int) pow(product, 0.333), 0 for a product of 0 or less. Products of
// three values as read (each at most 255) take their step from a table made
// with pow itself; larger ones, which no song gives, call pow.
constexpr std::int32_t kTabledProduct = cube_root::kTabledProduct;
std::int32_t cube_root_step(std::int32_t product);

// Controllers 91 and 93 of the track.
void set_sends(ConverterState& st, std::int16_t reverb, std::int16_t chorus);

// The two levels are computed at nearly every note and hit: inline, they
// cost no call and no second look at what the caller has just loaded.
[[gnu::always_inline]] inline std::int16_t melodic_level(Conversion& cv, int slot)
{
    latch_track_program(cv);
    std::int32_t c = level_curve::curve_of_slot(cv, slot);
    const ConverterState& st = cv.state;
    std::int32_t t = c + st.track_level_offset + st.main_volume + st.send_offset - 4;
    return level_curve::scaled_level(t);
}

// The drum set of the track's program, once latched.
inline const DrumSet& track_drum_set(const Conversion& cv)
{
    return cv.config.drums.sets[static_cast<std::size_t>(cv.state.track_drum_set)];
}

// key_row: the key's row in the drum set of the track's program, which a hit
// has latched and looked up already; the other form does both.
[[gnu::always_inline]] inline std::int16_t drum_level(Conversion& cv, int slot, const DrumKeyRow& key_row)
{
    std::int32_t c = level_curve::curve_of_slot(cv, slot);
    const ConverterState& st = cv.state;
    std::int32_t t = c + key_row.level_offset + st.main_volume + st.drum_volume + st.send_offset - 2;
    return level_curve::scaled_level(t);
}
std::int16_t drum_level(Conversion& cv, int slot, int key);
