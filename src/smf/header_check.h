#pragma once

#include "engine/conversion.h"

// Finds and checks the header chunk, has a format 0 file split, allocates the
// channel buffers and reads the division. Returns only when the file has been
// accepted; the read position is then just after the division field.
void read_smf_header(Conversion& cv);
