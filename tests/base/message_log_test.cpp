#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/console.h"
#include "base/message_log.h"
#include "config/tables.h"
#include "engine/convert_memory.h"
#include "support/console_capture.h"
#include "support/run_program.h"

namespace {
TEST(MessageLog, FatalExitPrintsTheLogUnchangedAndEmptiesIt)
{
    ConsoleCapture console;
    append_message("100% done %d %s\n");
    append_messagef("trk %2d [%5ld] ", 3, 4L);
    EXPECT_EQ(console.text, "");
    EXPECT_THROW(fatal_exit(), FatalExit);
    EXPECT_EQ(console.text, "100% done %d %s\ntrk  3 [    4] ");
    EXPECT_EQ(pending_messages(), "");
}

TEST(MessageLog, KeepsEveryMessageHoweverLong)
{
    ConsoleCapture console;
    const std::string line = "abnormal code 'f4'\n";
    for (int i = 0; i < 1000; ++i)
        append_message(line);
    flush_message_log();
    EXPECT_EQ(console.text.size(), 1000 * line.size());
    EXPECT_EQ(console.text.substr(console.text.size() - line.size()), line);
}
}

namespace {
// A song whose first track shows a long title and a long run of stray data
// bytes, and whose second track shows a long name: far more text than the
// log keeps before printing.
struct LongText {
    Bytes song;
    std::string console;   // what its conversion prints
};

LongText long_text()
{
    std::string title(300000, 'n');
    for (std::size_t i = 0; i < title.size(); i += 1000)
        title[i] = static_cast<char>('a' + i / 1000 % 26);
    Bytes shown_title_bytes(title.begin(), title.end());
    shown_title_bytes[5] = 0x00;   // written to the title, not shown
    std::string shown_title = title;
    shown_title.erase(5, 1);
    TrackBuilder first;
    first.meta(0, 0x03, shown_title_bytes).event(0, {});
    std::string strays;
    for (int i = 0; i < 40000; ++i) {
        const int b = i % 0x80;
        first.raw({b});
        strays += format_text("abnormal code '%x'\n", static_cast<unsigned>(b));
    }
    first.raw({0xFF, 0x2F, 0x00});
    const std::string name(100000, 'm');
    TrackBuilder second;
    second.meta_text(0, 0x03, name).event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    LongText t;
    t.song = smf_file(1, 96, {first, second});
    t.console = format_text("trk  1 [%5zu] ", first.bytes.size()) + "\"" + shown_title + "\"" + strays + "\n"
                + format_text("trk  2 [%5zu] ", second.bytes.size()) + "\"" + name + "\".\n"
                + "\n1 Channels in FM File\n";
    return t;
}
}

// While tracks are converted the log is printed as it fills, in pieces of a
// bounded size, and the console text is the same as if it had been held.
TEST(MessageLog, LongTextOfATrackIsPrintedInBoundedPiecesUnchanged)
{
    const LongText t = long_text();
    std::string console;
    std::size_t largest = 0;
    set_console_sink([&](std::string_view piece) {
        console.append(piece);
        largest = std::max(largest, piece.size());
    });
    discard_message_log();
    bool fatal = false;
    try {
        auto config = std::make_unique<Configuration>();
        convert_smf_bytes(*config, ConversionSettings{}, t.song);
    } catch (const FatalExit&) {
        fatal = true;
    }
    set_console_sink(nullptr);
    EXPECT_FALSE(fatal);
    EXPECT_EQ(console.size(), t.console.size());
    EXPECT_TRUE(console == t.console);
    EXPECT_LE(largest, kEarlyPrintSize + 64);
}

TEST(MessageLog, LongTextOfATrackReachesStandardOutputUnchanged)
{
    const LongText t = long_text();
    TempDir dir;
    dir.write("song.mid", t.song);
    dir.write_text("rzk.cfg", "");
    RunResult run = run_ostrel(dir, {"song.mid"});
    EXPECT_EQ(run.status, 0);
    const std::string expected = kBanner + t.console + "\n";
    EXPECT_EQ(run.output.size(), expected.size());
    EXPECT_TRUE(run.output == expected);
}
