// Control change, program change, pressure and pitch bend. A change while
// notes sound is re-sent on every sounding slot, tied to its note.
#pragma once

#include "engine/conversion.h"

// One event each, with its data bytes (`value` 0 for a program change).
void control_change_event(Conversion& cv, int controller, int value);
void program_change_event(Conversion& cv, int program);
void pitch_bend_event(Conversion& cv, int least_significant, int most_significant);
