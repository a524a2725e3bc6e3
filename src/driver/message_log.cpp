#include "driver/message_log.h"

#include <cstdarg>
#include <utility>
#include <vector>

namespace {
struct DeferredText {
    std::size_t position;   // in the log's text
    std::function<void()> write;
};

// Grows as needed: a long run of warnings within one track is never cut.
std::string g_log;
std::vector<DeferredText> g_deferred;
}

void append_message(std::string_view text)
{
    g_log.append(text);
}

void append_messagef(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    g_log.append(format_text_v(format, args));
    va_end(args);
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
    // The buffer is kept for the next messages.
    if (g_log.empty()) {
        text.clear();
        g_log.swap(text);
    }
}

const std::string& pending_messages()
{
    return g_log;
}

void discard_message_log()
{
    g_log.clear();
    g_deferred.clear();
}

void fatal_exit()
{
    flush_message_log();
    throw FatalExit{};
}
