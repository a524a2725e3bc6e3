// The conversion of one input file: the header check, then every track chunk
// (slot preambles, events by kind, the slots in use written out as channels),
// then the table of the PCM files used.
#pragma once

#include "engine/conversion.h"

// The output header has been written; every failure ends the run.
void convert_song(Conversion& cv);
