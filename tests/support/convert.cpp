/*
 * Runs conversions in memory and turns their outcome into values a test can compare. Both convert
 * overloads hand their work as a lambda to captured, which holds the console capture and catches
 * FatalExit.
 */
#include "support/convert.h"

#include "config/config_reader.h"
#include "base/message_log.h"
#include "engine/convert_memory.h"
#include "support/console_capture.h"

namespace {
Converted captured(const std::function<Bytes()>& conversion)
{
    Converted result;
    ConsoleCapture console;
    try {
        result.image = conversion();
    } catch (const FatalExit&) {
        // The assignment to result.image did not take place, so the image stays empty; what was
        // printed before the exit is still copied below.
        result.fatal = true;
    }
    result.console = console.text;
    return result;
}
}

Converted convert(const Bytes& smf, const Configuration& config, const ConversionSettings& settings)
{
    return captured([&] { return convert_smf_bytes(config, settings, smf); });
}

Converted convert(const Bytes& smf, const std::string& config_text, const ConversionSettings& settings)
{
    return captured([&] {
        // Read under the same capture, so the reader's output and a FatalExit from it land in the
        // result too.
        auto config = std::make_unique<Configuration>();
        read_configuration(*config, Bytes(config_text.begin(), config_text.end()));
        return convert_smf_bytes(*config, settings, smf);
    });
}

SmfReader reader_over(const Bytes& bytes)
{
    SmfReader reader;
    reader_use_bytes(reader, bytes);
    return reader;
}

const Configuration& empty_configuration()
{
    static const Configuration config{};
    return config;
}

std::unique_ptr<Conversion> conversion_over(const Bytes& bytes, const Configuration& config)
{
    return std::make_unique<Conversion>(config, reader_over(bytes));
}

bool ends_fatally(const std::function<void()>& call)
{
    try {
        call();
    } catch (const FatalExit&) {
        return true;
    }
    return false;
}
