#include "base/console.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {
// Each thread has its own: a batch converts its songs on several threads,
// each with its text captured until its turn comes.
thread_local ConsoleSink g_sink;
}

void console_print(std::string_view text)
{
    if (g_sink)
        g_sink(text);
    else {
        // Unchanged bytes: the platform layer keeps standard output free of
        // newline translation.
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

void console_flush()
{
    if (!g_sink)
        std::fflush(stdout);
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
