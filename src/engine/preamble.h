// The fixed preamble that starts every slot's stream in every track; slot 0
// of the first track also carries the reverb and chorus settings. Slot 0
// gets it at the track's start, since the tempo and other meta events write
// to it before any note opens it; every other slot when it opens, so that a
// slot the track never uses costs no storage.
#pragma once

#include "engine/conversion.h"

void write_slot_preamble(Conversion& cv, int slot);
