#pragma once

#include "engine/conversion.h"

// Finds the next "MTrk" chunk, counts it, appends its progress text and reads
// the first delta time. 0 when a track was found, -1 when none is left.
int find_next_track(Conversion& cv);
