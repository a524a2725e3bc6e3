// Meta events: tempo and time signature become commands on slot 0, the name
// of the first track becomes the title of the file and the names of the
// other tracks text commands, drum tracks are recognised by their names, and
// every fixed-length event has its length checked.
#pragma once

#include "engine/conversion.h"

// Status FF has been read. Returns -1 at the end of the track (nothing more
// is read then), 0 after any other meta event.
int handle_meta_event(Conversion& cv);
