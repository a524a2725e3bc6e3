// The level of a note in the sound driver's units: volume x expression x
// velocity taken to the power 0.333, bent by a fixed quadratic curve, offset
// by the voice's level, the switches and the sends, then scaled by 87 / 127
// and raised by 40.
#pragma once

#include <cstdint>

#include "engine/conversion.h"

std::int16_t melodic_level(Conversion& cv, int slot);
std::int16_t drum_level(Conversion& cv, int slot, int key);
