#include "engine/time_base.h"

#include <algorithm>

#include "base/wrap32.h"
#include "engine/wait_encoder.h"

std::int32_t to_output_ticks(Conversion& cv, std::int32_t interval, int slot)
{
    Slot& s = cv.slots.slot[static_cast<std::size_t>(slot)];
    const std::int32_t division = cv.state.division;
    std::int32_t q = wrap_div(wrap_mul(interval, fm_limits::kTicksPerQuarter), division);
    s.output_time_scaled = wrap_add(s.output_time_scaled, wrap_mul(q, division));
    std::int32_t lag = wrap_sub(wrap_mul(cv.state.current_time, fm_limits::kTicksPerQuarter), s.output_time_scaled);
    if (lag > division / 2) {
        q = wrap_add(q, 1);
        s.output_time_scaled = wrap_add(s.output_time_scaled, division);
    }
    // An interval so long that its product with 48 wraps past 32 bits can
    // come out negative: no time passes on the slot then, since a length
    // cannot go back. The slot's scaled time keeps the wrapped count, so the
    // intervals after it convert as before.
    return std::max(q, std::int32_t{0});
}

void wait_step(Conversion& cv, int slot)
{
    Slot& s = cv.slots.slot[static_cast<std::size_t>(slot)];
    std::int32_t ticks = to_output_ticks(cv, wrap_sub(cv.state.current_time, s.last_time), slot);
    s.last_time = cv.state.current_time;
    emit_wait(cv, ticks, slot);
}
