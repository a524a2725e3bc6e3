// A piano-roll picture of an .fm file: one lane per output channel with its
// notes as bars in time, bar lines and the channel's name.
#pragma once

#include <string>

#include "rzk/fm_image.h"

// Throws FmError when a channel cannot be walked or played whole.
std::string export_svg(const FmBytes& file);
