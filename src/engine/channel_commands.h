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
Detune detune_of(std::int32_t bend, std::int32_t bend_range);
// The same, computed once per product of bend and range in a conversion.
Detune remembered_detune(DetuneMemo& memo, std::int32_t bend, std::int32_t bend_range);
