// System exclusive events: two GS parameter messages are understood, the
// rhythm-part assignment (a MIDI channel carries drums for the rest of the
// file) and the pitch-bend range of a part; everything else is passed over.
#pragma once

#include "engine/conversion.h"

// Status F0 or F7 has been read.
void handle_sysex(Conversion& cv);
