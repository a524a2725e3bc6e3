// The fixed preamble that starts every slot's stream at every track start;
// slot 0 of the first track also carries the reverb and chorus settings.
#pragma once

#include "engine/conversion.h"

void write_slot_preamble(Conversion& cv, int slot);
