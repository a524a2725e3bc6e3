// The listing of an .fm file for people: the header, then every channel item
// by item with its time in output ticks and as bar:beat.
#pragma once

#include <string>
#include <vector>

#include "rzk/fm_image.h"

struct FmListing {
    std::string text;
    std::vector<std::string> errors;   // channels that could not be walked or played whole
};

// Throws FmError when the file is shorter than the header; a channel that
// cannot be walked is listed up to where its walk stopped.
FmListing list_fm(const FmBytes& file, const std::string& file_name);
