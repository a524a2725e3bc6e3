/*
 * Formats text in two ways: the printf-style functions measure the result with one vsnprintf pass
 * and fill a string of that size with a second, while the decimal writer builds its digits by hand
 * in the caller's buffer.
 */
#include "base/text_format.h"

#include <cstdio>

std::string format_text_v(const char* format, std::va_list args)
{
    std::va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative length reports a formatting error; like an empty result, it gives an empty
    // string.
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

std::string format_text(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    return text;
}

std::size_t put_padded_decimal(char* out, std::int64_t value, int width)
{
    // The magnitude in unsigned arithmetic, where the most negative value too
    // has one.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // For -42 in width 5 the length is 3, so two spaces, the sign and 42 are written, with no
    // terminating null.
    const int length = count + (value < 0 ? 1 : 0);
    std::size_t at = 0;
    for (int pad = length; pad < width; ++pad)
        out[at++] = ' ';
    if (value < 0)
        out[at++] = '-';
    while (count > 0)
        out[at++] = digits[--count];
    return at;
}
