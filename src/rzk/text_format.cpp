/*
 * Formats in two passes, the first only measuring the length.
 */
#include "rzk/text_format.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string text_format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    // The first pass uses up its argument list, so the second needs a copy.
    va_list again;
    va_copy(again, args);
    int size = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    // A formatting error leaves one byte, hence an empty string.
    std::vector<char> text(size > 0 ? static_cast<std::size_t>(size) + 1 : 1);
    std::vsnprintf(text.data(), text.size(), pattern, again);
    va_end(again);
    return std::string(text.data(), text.size() - 1);
}
