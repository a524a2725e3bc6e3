// What the channel-event handlers share. The track loop reads each event's
// data bytes and the delta time after it; a handler gets the bytes of one
// event, with midi_channel set to the event's channel.
#pragma once

#include "engine/conversion.h"

// Raises slots_in_use to 1, so that slot 0 is written out at the track end.
void open_first_slot(Conversion& cv);
