// Time base conversion: SMF ticks (division per quarter note) to output ticks
// (48 per quarter note), per slot and without drift.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/wrap32.h"
#include "engine/conversion.h"
#include "output/format_limits.h"

// Converts the interval since the slot's last event (current_time - last_time;
// the caller then sets last_time to current_time). The slot's total output
// time always equals current_time x 48 / division rounded to the nearest
// output tick, an exact half going down, as long as the 32-bit products do
// not wrap; the result is never negative.
inline std::int32_t to_output_ticks(Conversion& cv, std::int32_t interval, int slot)
{
    Slot& s = slot_of(cv, slot);
    // The division is positive (the header check refuses every other), so
    // the quotient always fits and half of it is a shift.
    const std::int32_t division = cv.state.division;
    const std::int32_t half_division = static_cast<std::int32_t>(static_cast<std::uint32_t>(division) >> 1);
    const std::int32_t scaled_interval = wrap_mul(interval, fm_limits::kTicksPerQuarter);
    std::int32_t q = scaled_interval / division;
    // What the quotient leaves adds to the slot's lag; a lag of more than
    // half an output tick is one tick more now.
    std::int32_t lag = wrap_add(s.output_lag, scaled_interval % division);
    if (lag > half_division) {
        q = wrap_add(q, 1);
        lag = wrap_sub(lag, division);
    }
    s.output_lag = lag;
    // An interval so long that its product with 48 wraps past 32 bits can
    // come out negative: no time passes on the slot then, since a length
    // cannot go back. The slot's lag keeps the wrapped count, so the
    // intervals after it convert as before.
    return std::max(q, std::int32_t{0});
}

// Brings a slot to current_time: converts the interval since its last event
// and writes it as the length of the item open on the slot.
void wait_step(Conversion& cv, int slot);
