// Every file the converter writes must pass rzkdump's check. The input holds
// the switches, configuration rows and an input file:
//
//   bytes 0-9    five 16-bit little-endian values: reverb, chorus level,
//                chorus second value, main volume, drum volume; each is
//                brought into what the switch reader lets through (reverb and
//                chorus level at most 255, the second chorus value at most
//                12, the volumes anything)
//   bytes 10-11  16-bit little-endian length L of the configuration rows
//   L bytes      configuration text read after examples/rzk.cfg, as if the
//                file went on with it (none: the example alone)
//   the rest     the input file
//
// A fatal end of the configuration or of the conversion is an ordinary end;
// a finished image with a problem that the check finds is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"
#include "engine/convert_memory.h"
#include "example_configuration.h"
#include "rzk/fm_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSwitchBytes = 10;
constexpr std::size_t kPrefixBytes = kSwitchBytes + 2;

// Reads a configuration; false when the reading ends the run.
bool read_quietly(Configuration& config, const Bytes& text)
{
    std::string console;
    set_console_capture(&console);
    bool read = true;
    try {
        read_configuration(config, text);
    } catch (const FatalExit&) {
        read = false;
    }
    discard_message_log();
    set_console_capture(nullptr);
    return read;
}

std::int16_t value_at(const std::uint8_t* data, std::size_t index)
{
    std::uint16_t bits = static_cast<std::uint16_t>(data[2 * index] | data[2 * index + 1] << 8);
    return static_cast<std::int16_t>(bits <= 0x7FFF ? bits : bits - 0x10000);
}

// Values above a switch's limit would be refused; they stand for values
// within it here, so that every input converts.
std::int16_t at_most(std::int16_t value, std::int16_t limit)
{
    return value > limit ? static_cast<std::int16_t>(value % (limit + 1)) : value;
}

ConversionSettings settings_of(const std::uint8_t* data)
{
    ConversionSettings settings;
    settings.reverb = at_most(value_at(data, 0), 255);
    settings.chorus_level = at_most(value_at(data, 1), 255);
    settings.chorus_second = at_most(value_at(data, 2), 12);
    settings.main_volume = value_at(data, 3);
    settings.drum_volume = value_at(data, 4);
    return settings;
}

void report(const std::vector<std::string>& problems, const ConversionSettings& s)
{
    std::fprintf(stderr, "the check refuses a converted file (/e%d /c%d,%d /v%d /d%d):\n", s.reverb, s.chorus_level,
                 s.chorus_second, s.main_volume, s.drum_volume);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "  %s\n", problem.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Bytes example = example_configuration_bytes();
    static const std::unique_ptr<const Configuration> example_config = [] {
        auto config = std::make_unique<Configuration>();
        if (!read_quietly(*config, example))
            std::abort();
        return config;
    }();
    if (size < kPrefixBytes)
        return 0;
    const ConversionSettings settings = settings_of(data);
    const std::size_t rows = std::size_t{data[kSwitchBytes]} | std::size_t{data[kSwitchBytes + 1]} << 8;
    if (rows > size - kPrefixBytes)
        return 0;
    const std::uint8_t* rows_start = data + kPrefixBytes;

    std::unique_ptr<Configuration> own_config;
    if (rows > 0) {
        Bytes text = example;
        text.insert(text.end(), rows_start, rows_start + rows);
        own_config = std::make_unique<Configuration>();
        if (!read_quietly(*own_config, text))
            return 0;
    }
    const Configuration& config = own_config ? *own_config : *example_config;

    std::string console;
    set_console_capture(&console);
    Bytes image;
    bool converted = true;
    try {
        image = convert_smf_bytes(config, settings, Bytes(rows_start + rows, data + size));
    } catch (const FatalExit&) {
        converted = false;
    }
    discard_message_log();
    set_console_capture(nullptr);
    if (!converted)
        return 0;
    const std::vector<std::string> problems = check_fm(image);
    if (!problems.empty()) {
        report(problems, settings);
        std::abort();
    }
    return 0;
}
