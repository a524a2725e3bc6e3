// Whether a file is an .fm file, so that no such file is replaced by an
// output without being asked.
#pragma once

#include <string>

// True for an ordinary file that begins with the format's magic, as every
// file the converter writes does.
bool holds_fm_file(const std::string& path);
