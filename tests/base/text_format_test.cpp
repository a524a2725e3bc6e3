/*
 * Holds put_padded_decimal to the text snprintf gives for the same 64-bit value and minimum width,
 * over each pairing of the listed values and widths.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "base/text_format.h"

namespace {
TEST(PaddedDecimal, WritesWhatPrintfWrites)
{
    const std::int64_t values[] = {0,     1,       -1,      9,          10,         -10,        99,
                                   100,   -99,     12345,   -12345,     123456,     32767,      -32768,
                                   65535, 2147483647, -2147483647 - 1, std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
    // The width is a minimum: 9 at width 5 gets four leading spaces, while 12345 at width 2 keeps
    // its five digits.
    for (const int width : {0, 1, 2, 5, 8}) {
        for (const std::int64_t value : values) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%*" PRId64, width, value);
            char got[64];
            const std::size_t length = put_padded_decimal(got, value, width);
            EXPECT_EQ(std::string(got, length), expected) << "value " << value << ", width " << width;
        }
    }
}
}  // namespace
