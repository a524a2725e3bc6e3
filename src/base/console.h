// Text for the user's console. Tests and fuzzers redirect it into a string.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/text_format.h"

void console_print(std::string_view text);
void console_printf(const char* format, ...) OSTREL_PRINTF(1, 2);
// Console text is buffered: the driver hands it on once per song, and at
// the end of the run.
void console_flush();

// While a sink is set, console text is handed to it, one piece per print,
// instead of being printed; an empty sink restores the real console. The
// sink is the calling thread's own.
using ConsoleSink = std::function<void(std::string_view)>;
void set_console_sink(ConsoleSink sink);
// The same, appending to a string; nullptr restores the real console.
void set_console_capture(std::string* capture);
