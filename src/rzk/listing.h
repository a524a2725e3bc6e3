// The listing of an .fm file for people: the header, then every channel item
// by item with its time in output ticks and as bar:beat.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rzk/fm_image.h"

// Receives the listing piece by piece, in order.
using ListingSink = std::function<void(const std::string& text)>;

// Lists the file into `sink` as it goes, so that the text of a long file is
// never held whole, and returns the problems found: channels that could not be
// walked, times past the playback's tick limit, bars that could not be
// counted. Throws FmError when the file is shorter than the header; a channel
// that cannot be walked is listed up to where its walk stopped.
std::vector<std::string> list_fm(const FmBytes& file, const std::string& file_name, const ListingSink& sink);

struct FmListing {
    std::string text;
    std::vector<std::string> errors;
};

// The whole listing in memory.
FmListing list_fm(const FmBytes& file, const std::string& file_name);
