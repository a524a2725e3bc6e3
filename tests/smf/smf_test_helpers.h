// Shared pieces of the SMF input tests: console capture around each test, a
// conversion over bytes in memory, and the run of a call that must end the
// run through the fatal path.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/console.h"
#include "base/message_log.h"
#include "engine/conversion.h"
#include "support/smf_builder.h"

// Captures the console and starts every test with an empty message log.
class ConsoleTest : public ::testing::Test {
protected:
    std::string console;
    void SetUp() override
    {
        discard_message_log();
        set_console_capture(&console);
    }
    void TearDown() override
    {
        set_console_capture(nullptr);
        discard_message_log();
    }
};

inline const Configuration& empty_configuration()
{
    static const Configuration config{};
    return config;
}

// A conversion whose reader holds the given bytes at position 0.
inline std::unique_ptr<Conversion> conversion_over(const Bytes& bytes)
{
    SmfReader reader;
    reader_use_bytes(reader, bytes);
    return std::make_unique<Conversion>(empty_configuration(), std::move(reader));
}

inline SmfReader reader_over(const Bytes& bytes)
{
    SmfReader reader;
    reader_use_bytes(reader, bytes);
    return reader;
}

// Runs the call, which must end through fatal_exit; true when it did.
inline bool ends_fatally(const std::function<void()>& call)
{
    try {
        call();
    } catch (const FatalExit&) {
        return true;
    }
    return false;
}
