/*
 * Hand-written decimal parsing, in which both functions share one scan over white space and sign,
 * then walk the digits themselves.
 */
#include "config/decimal_number.h"

#include "base/small_integers.h"

namespace {
// The first digit of the number, after the white space and the sign.
const char* digits_of(const char* text, bool& negative)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    return p;
}
}

std::int16_t decimal_value(const char* text)
{
    bool negative = false;
    const char* p = digits_of(text, negative);
    std::uint32_t value = 0;
    // Masking after each digit keeps the product within 32 bits however long the number is:
    // "65537" passes through 6553 and ends as 1.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = (value * 10u + static_cast<std::uint32_t>(*p - '0')) & 0xFFFFu;
    // "-1" gives 65535, which reads back as -1; the mask turns the 65536 of "-0" into 0.
    if (negative)
        value = (0x10000u - value) & 0xFFFFu;
    return low16_signed(static_cast<std::int32_t>(value));
}

bool decimal_is_nonzero(const char* text)
{
    bool negative = false;
    for (const char* p = digits_of(text, negative); *p >= '0' && *p <= '9'; ++p)
        if (*p != '0')
            return true;
    return false;
}
