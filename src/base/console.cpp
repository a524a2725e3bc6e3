#include "base/console.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {
ConsoleSink g_sink;
}

std::string format_text_v(const char* format, std::va_list args)
{
    std::va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

void console_print(std::string_view text)
{
    if (g_sink)
        g_sink(text);
    else {
        // Unchanged bytes: the platform layer keeps standard output free of
        // newline translation.
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

void console_printf(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    console_print(text);
}

void set_console_sink(ConsoleSink sink)
{
    g_sink = std::move(sink);
}

void set_console_capture(std::string* capture)
{
    if (capture)
        set_console_sink([capture](std::string_view text) { capture->append(text); });
    else
        set_console_sink(nullptr);
}

std::string format_text(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    return text;
}
