// Time base conversion: SMF ticks (division per quarter note) to output ticks
// (48 per quarter note), per slot and without drift.
#pragma once

#include <cstdint>

#include "engine/conversion.h"
#include "output/format_limits.h"

// Converts the interval since the slot's last event. The slot's total output
// time always equals current_time x 48 / division rounded to the nearest
// output tick, an exact half going down, as long as the 32-bit products do
// not wrap; the result is never negative.
std::int32_t to_output_ticks(Conversion& cv, std::int32_t interval, int slot);

// Brings a slot to current_time: converts the interval since its last event
// and writes it as the length of the item open on the slot.
void wait_step(Conversion& cv, int slot);
