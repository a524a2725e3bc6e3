#pragma once

#include <cstdint>

// Reads a decimal integer the way the switches and the configuration file
// write them: leading white space skipped, an optional sign, digits up to the
// first other character (none gives 0). The value is reduced modulo 65536 to
// a signed 16-bit number.
std::int16_t decimal_value(const char* text);

// Whether such a number is other than 0 before any reduction: "65536" and
// "4294967296" are, though their 16-bit values are 0.
bool decimal_is_nonzero(const char* text);
