/*
 * Converts the time since a slot's last event and writes it as a wait.
 */
#include "engine/time_base.h"

#include "engine/wait_encoder.h"

void wait_step(Conversion& cv, int slot)
{
    Slot& s = slot_of(cv, slot);
    std::int32_t ticks = to_output_ticks(cv, wrap_sub(cv.state.current_time, s.last_time), slot);
    s.last_time = cv.state.current_time;
    emit_wait(cv, ticks, slot);
}
