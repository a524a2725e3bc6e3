// printf-style formatting into a std::string, without any length limit.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// MinGW's own printf (the one its C++ library uses) takes the same
// conversions as the POSIX one, %zu among them; the check follows it.
#if defined(__MINGW_PRINTF_FORMAT)
#define OSTREL_PRINTF(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define OSTREL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define OSTREL_PRINTF(f, a)
#endif

std::string format_text(const char* format, ...) OSTREL_PRINTF(1, 2);
std::string format_text_v(const char* format, std::va_list args);

// Writes `value` in decimal, right-aligned in `width` characters with
// spaces before it, as printf's "%*lld" does; returns the characters
// written (at most 20 beyond the width). Progress lines printed for every
// track use it: printf costs a hundred times as much.
std::size_t put_padded_decimal(char* out, std::int64_t value, int width);
