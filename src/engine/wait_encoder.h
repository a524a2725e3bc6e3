// The wait encoder: writes a wait as the length of the note or rest item that
// the slot's stream ends with, in the shortest of its byte forms.
#pragma once

#include <cstdint>

#include "engine/conversion.h"

// Silent waits beyond this many output ticks use the repeat form; the other
// thresholds of the forms are the format's (fm_limits).
constexpr std::int32_t kRepeatRestLimit = 576;

void emit_wait(Conversion& cv, std::int32_t wait, int slot);
