#include "base/message_log.h"

#include "base/thread_text.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

namespace {
// While tracks are converted it is printed as it fills; elsewhere only the
// configuration's warnings (held to a bounded size) and fatal messages wait
// in it. Each thread has its own, as each converts songs of its own.
std::string& log_text()
{
    return thread_text().log;
}

void print_early_when_long()
{
    if (thread_text().early_printing && log_text().size() >= kEarlyPrintSize)
        flush_message_log();
}
}

void append_message(std::string_view text)
{
    log_text().append(text);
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
        log_text().append(text, static_cast<std::size_t>(length));
    else
        log_text().append(format_text_v(format, args));
    va_end(args);
    print_early_when_long();
}

void append_deferred_text(std::function<void()> write)
{
    thread_text().deferred.push_back({log_text().size(), std::move(write)});
}

void flush_message_log()
{
    // Taken out first: whatever the deferred texts append goes to a new log.
    std::string text;
    text.swap(log_text());
    std::vector<DeferredText> deferred;
    deferred.swap(thread_text().deferred);
    std::size_t printed = 0;
    for (DeferredText& d : deferred) {
        console_print(std::string_view(text).substr(printed, d.position - printed));
        printed = d.position;
        d.write();
    }
    console_print(std::string_view(text).substr(printed));
    // A buffer of the usual size is kept for the next messages.
    if (log_text().empty() && text.capacity() <= 2 * kEarlyPrintSize) {
        text.clear();
        log_text().swap(text);
    }
}

EarlyPrinting::EarlyPrinting() : previous(thread_text().early_printing)
{
    thread_text().early_printing = true;
}

EarlyPrinting::~EarlyPrinting()
{
    thread_text().early_printing = previous;
}

const std::string& pending_messages()
{
    return log_text();
}

bool message_log_is_empty()
{
    return log_text().empty() && thread_text().deferred.empty();
}

void discard_message_log()
{
    std::string().swap(log_text());
    thread_text().deferred.clear();
}

void fatal_exit()
{
    flush_message_log();
    throw FatalExit{};
}
