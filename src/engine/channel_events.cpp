/*
 * Raises a slot count of zero to one, leaving others unchanged.
 */
#include "engine/channel_events.h"

void open_first_slot(Conversion& cv)
{
    if (cv.state.slots_in_use == 0)
        cv.state.slots_in_use = 1;
}
