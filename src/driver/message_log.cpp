#include "driver/message_log.h"

#include <cstdarg>

namespace {
// Grows as needed: a long run of warnings within one track is never cut.
std::string g_log;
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

void flush_message_log()
{
    console_print(g_log);
    g_log.clear();
}

const std::string& pending_messages()
{
    return g_log;
}

void discard_message_log()
{
    g_log.clear();
}

void fatal_exit()
{
    flush_message_log();
    throw FatalExit{};
}
