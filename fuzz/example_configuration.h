// The configuration the conversion targets run with: examples/rzk.cfg, as
// its bytes and as read (quietly: its warnings are not the fuzzer's output).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"

inline std::vector<std::uint8_t> example_configuration_bytes()
{
    std::ifstream file(OSTREL_FUZZ_CONFIG, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        std::abort();   // the example configuration must be there
    return bytes;
}

inline Configuration load_example_configuration()
{
    Configuration config;
    std::string console;
    set_console_capture(&console);
    read_configuration(config, example_configuration_bytes());
    discard_message_log();
    set_console_capture(nullptr);
    return config;
}
