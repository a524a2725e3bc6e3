// Shared pieces of the SMF input tests: the console captured around each
// test, its message log, conversions over bytes in memory.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "base/message_log.h"
#include "support/console_capture.h"
#include "support/convert.h"
#include "support/smf_builder.h"

// Captures the console and starts every test with an empty message log.
class ConsoleTest : public ::testing::Test {
protected:
    ConsoleCapture capture;
    std::string& console = capture.text;
};
