// Control change, program change, pressure and pitch bend. A change while
// notes sound is re-sent on every sounding slot, tied to its note.
#pragma once

#include "engine/conversion.h"

ByteCursor handle_control_change(Conversion& cv, int status, ByteCursor cursor);
ByteCursor handle_program_change(Conversion& cv, int status, ByteCursor cursor);
ByteCursor handle_pitch_bend(Conversion& cv, int status, ByteCursor cursor);
// Key pressure and channel pressure: read and ignored.
ByteCursor handle_pressure(Conversion& cv, int status, ByteCursor cursor);
