// The pan, modulation and detune commands of a slot, from the values kept in
// its SlotTable entry.
#pragma once

#include <cstdint>

#include "engine/conversion.h"

void append_pan_command(Conversion& cv, int slot);
void append_modulation_command(Conversion& cv, int slot);
void append_detune_command(Conversion& cv, int slot);

// The detune of a bend: the deviation of the frequency ratio from 1 in units
// of 1/4096, truncated toward zero and held within the 16-bit operand's
// range. `wide` tells whether it takes the two-byte form; `value` holds its
// bits.
struct Detune {
    bool wide;
    std::uint16_t value;
};
// Bends and ranges of data bytes (0 to 127) take their detune from a table
// made once with pow itself; others, which only broken songs give, call pow.
struct StepSpan {
    std::int32_t first;
    std::int32_t last;
};
constexpr StepSpan kTabledSteps{-64 * 127, 63 * 127};
Detune detune_of(std::int32_t bend, std::int32_t bend_range);
