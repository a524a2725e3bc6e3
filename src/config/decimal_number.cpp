#include "config/decimal_number.h"

#include "base/small_integers.h"

std::int16_t decimal_value(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = (value * 10u + static_cast<std::uint32_t>(*p - '0')) & 0xFFFFu;
    if (negative)
        value = (0x10000u - value) & 0xFFFFu;
    return low16_signed(static_cast<std::int32_t>(value));
}
