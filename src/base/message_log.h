// The message log: every diagnostic and progress text of a conversion is
// appended here and printed in blocks at fixed checkpoints (after each track,
// after each file, around a format 0 split, and on every fatal error).
// Each thread has a log of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/console.h"

// Appends a complete message, its own "\n" included where it has one.
void append_message(std::string_view text);
void append_messagef(const char* format, ...) OSTREL_PRINTF(1, 2);
// A text too long to hold that can be made again: `write` prints it through
// the console when the log is printed, in its place among the messages.
void append_deferred_text(std::function<void()> write);

// Prints the whole log unchanged (as data, never as a format) and empties it.
void flush_message_log();

// While a track is converted nothing reaches the console but through the
// log, so the log may be printed before its checkpoint without changing what
// is printed or its order. While an EarlyPrinting lives, a log that has
// grown past kEarlyPrintSize is printed at once.
constexpr std::size_t kEarlyPrintSize = 65536;
struct EarlyPrinting {
    EarlyPrinting();
    ~EarlyPrinting();
    EarlyPrinting(const EarlyPrinting&) = delete;
    EarlyPrinting& operator=(const EarlyPrinting&) = delete;
    bool previous;
};

// What is in the log now, unprinted (a deferred text not included).
const std::string& pending_messages();
// True when nothing waits in the log, deferred texts included.
bool message_log_is_empty();
// Empties the log without printing (used by tests and fuzzers between runs).
void discard_message_log();

// The one exception of the fatal path. fatal_exit throws it; main catches it
// and ends the run with status 1, and so do tests and fuzzers.
struct FatalExit {};

[[noreturn]] void fatal_exit();
