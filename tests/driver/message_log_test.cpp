/*
 * Checks that queued messages reach the captured console only on a flush or fatal exit, complete
 * and unaltered.
 */
#include <gtest/gtest.h>

#include "driver/console.h"
#include "driver/message_log.h"

namespace {
TEST(MessageLog, FatalExitPrintsTheLogUnchangedAndEmptiesIt)
{
    std::string console;
    discard_message_log();
    set_console_capture(&console);
    // The percent signs must come out as typed, so this text cannot pass through a formatter.
    append_message("100% done %d %s\n");
    append_messagef("trk %2d [%5ld] ", 3, 4L);
    EXPECT_EQ(console, "");
    EXPECT_THROW(fatal_exit(), FatalExit);
    set_console_capture(nullptr);
    EXPECT_EQ(console, "100% done %d %s\ntrk  3 [    4] ");
    EXPECT_EQ(pending_messages(), "");
}

TEST(MessageLog, KeepsEveryMessageHoweverLong)
{
    std::string console;
    discard_message_log();
    set_console_capture(&console);
    const std::string line = "abnormal code 'f4'\n";
    // 19 bytes times 1000 makes 19000, enough to expose a small fixed buffer.
    for (int i = 0; i < 1000; ++i)
        append_message(line);
    flush_message_log();
    set_console_capture(nullptr);
    EXPECT_EQ(console.size(), 1000 * line.size());
    EXPECT_EQ(console.substr(console.size() - line.size()), line);
}
}
