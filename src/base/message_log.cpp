#include "base/message_log.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

namespace {
struct DeferredText {
    std::size_t position;   // in the log's text
    std::function<void()> write;
};

// While tracks are converted it is printed as it fills; elsewhere only the
// configuration's warnings (held to a bounded size) and fatal messages wait
// in it. Each thread has its own, as each converts songs of its own.
thread_local std::string g_log;
thread_local std::vector<DeferredText> g_deferred;
thread_local bool g_early_printing = false;

void print_early_when_long()
{
    if (g_early_printing && g_log.size() >= kEarlyPrintSize)
        flush_message_log();
}
}

void append_message(std::string_view text)
{
    g_log.append(text);
    print_early_when_long();
}

void append_messagef(const char* format, ...)
{
    // The program's messages are short: most are formatted once, in place.
    char text[256];
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof text)
        g_log.append(text, static_cast<std::size_t>(length));
    else
        g_log.append(format_text_v(format, args));
    va_end(args);
    print_early_when_long();
}

void append_deferred_text(std::function<void()> write)
{
    g_deferred.push_back({g_log.size(), std::move(write)});
}

void flush_message_log()
{
    // Taken out first: whatever the deferred texts append goes to a new log.
    std::string text;
    text.swap(g_log);
    std::vector<DeferredText> deferred;
    deferred.swap(g_deferred);
    std::size_t printed = 0;
    for (DeferredText& d : deferred) {
        console_print(std::string_view(text).substr(printed, d.position - printed));
        printed = d.position;
        d.write();
    }
    console_print(std::string_view(text).substr(printed));
    // A buffer of the usual size is kept for the next messages.
    if (g_log.empty() && text.capacity() <= 2 * kEarlyPrintSize) {
        text.clear();
        g_log.swap(text);
    }
}

EarlyPrinting::EarlyPrinting() : previous(g_early_printing)
{
    g_early_printing = true;
}

EarlyPrinting::~EarlyPrinting()
{
    g_early_printing = previous;
}

const std::string& pending_messages()
{
    return g_log;
}

bool message_log_is_empty()
{
    return g_log.empty() && g_deferred.empty();
}

void discard_message_log()
{
    std::string().swap(g_log);
    g_deferred.clear();
}

void fatal_exit()
{
    flush_message_log();
    throw FatalExit{};
}
