/*
 * Sends console text to the calling thread's sink when one is set and to standard output
 * otherwise; console_printf formats its text first and then takes the same path through
 * console_print.
 */
#include "base/console.h"

#include "base/thread_text.h"

#include <cstdarg>
#include <cstdio>
#include <utility>


void console_print(std::string_view text)
{
    const ConsoleSink& sink = thread_text().sink;
    if (sink)
        sink(text);
    else {
        // Unchanged bytes: the platform layer keeps standard output free of
        // newline translation.
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

void console_flush()
{
    if (!thread_text().sink)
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
    thread_text().sink = std::move(sink);
}

void set_console_capture(std::string* capture)
{
    // The sink keeps only the pointer, so the string must live until the sink is replaced.
    if (capture)
        set_console_sink([capture](std::string_view text) { capture->append(text); });
    else
        set_console_sink(nullptr);
}
