// Text for the user's console. Tests and fuzzers redirect it into a string.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#if defined(__GNUC__)
#define OSTREL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define OSTREL_PRINTF(f, a)
#endif

void console_print(std::string_view text);
void console_printf(const char* format, ...) OSTREL_PRINTF(1, 2);

// While a capture is set, console text is appended to it instead of being
// printed; nullptr restores the real console.
void set_console_capture(std::string* capture);

// printf-style formatting into a std::string, without any length limit.
std::string format_text(const char* format, ...) OSTREL_PRINTF(1, 2);
std::string format_text_v(const char* format, std::va_list args);
