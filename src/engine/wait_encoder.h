// The wait encoder: writes a wait as the length of the note or rest item that
// the slot's stream ends with, in the shortest of its byte forms.
#pragma once

#include <cstdint>

#include "engine/conversion.h"

// The thresholds of the forms, in output ticks.
constexpr std::int32_t kShortWaitLimit = 96;    // default-length forms up to here
constexpr std::int32_t kLengthByteLimit = 192;  // the longest single length byte
constexpr std::int32_t kRepeatRestLimit = 576;  // silent waits beyond use the repeat

void emit_wait(Conversion& cv, std::int32_t wait, int slot);
