// printf-style formatting into a std::string, for the listing and the picture.
#pragma once

#include <string>

std::string text_format(const char* pattern, ...);
