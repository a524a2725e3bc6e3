// Validation of an .fm file: the header, the channel address table and the
// placement of the channels, every channel stream, the PCM table and the
// title field.
#pragma once

#include <string>
#include <vector>

#include "rzk/fm_image.h"

// The problems found, each one sentence; empty when the file is sound.
std::vector<std::string> check_fm(const FmBytes& file);
