// The contract every channel-event handler follows: it sets midi_channel,
// reads its data bytes and the delta time that follows, and repeats while
// the next byte is a data byte (running status). A status byte is given back
// to the track loop; at the end of the input the handler simply returns.
#pragma once

#include <cstdint>

#include "engine/conversion.h"
#include "smf/smf_events.h"

// Handles one event of a run; `second` is 0 for the one-data-byte kinds.
using ChannelEventHandler = void (*)(Conversion& cv, int status, int first, int second);

void run_channel_events(Conversion& cv, int status, ChannelEventHandler handler);

// Raises slots_in_use to 1, so that slot 0 is written out at the track end.
void open_first_slot(Conversion& cv);
