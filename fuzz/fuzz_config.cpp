// The configuration reader on arbitrary text: it must fill the tables or end
// through fatal_exit, and never store outside a table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> text(data, data + size);
    auto config = std::make_unique<Configuration>();
    std::string console;
    set_console_capture(&console);
    try {
        read_configuration(*config, text);
    } catch (const FatalExit&) {
    }
    discard_message_log();
    set_console_capture(nullptr);
    return 0;
}
