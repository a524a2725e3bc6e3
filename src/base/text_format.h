// printf-style formatting into a std::string, without any length limit.
#pragma once

#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define OSTREL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define OSTREL_PRINTF(f, a)
#endif

std::string format_text(const char* format, ...) OSTREL_PRINTF(1, 2);
std::string format_text_v(const char* format, std::va_list args);
