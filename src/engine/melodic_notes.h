// Melodic notes: each note-on takes the lowest silent slot of the track, or
// opens a new one, and brings it up to date with the track's level, pan,
// modulation, detune and voice before its note byte; a note-off closes the
// first slot that sounds the same key, unless the sustain pedal holds the
// note (see sustain_pedal.h).
#pragma once

#include "engine/conversion.h"

// A note event (status 0x80..0x9F) on a channel that is not a drum channel.
void melodic_note_event(Conversion& cv, int status, int key, int velocity);
