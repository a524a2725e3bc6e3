// The converter run as a user runs it: every failure of the SMF input and of
// the channel buffers prints its message, leaves no output file and ends
// with status 1; a format 0 split never touches a file of its own.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/smf_builder.h"

namespace {
// The split announces itself before it checks the track count or the events, so these two lines
// come ahead of the error in each format 0 case.
const std::string kFormat0 = "This is FORMAT 0 file.\nNow converting to FORMAT 1.\n";

struct FailureCase {
    const char* what;
    Bytes file;
    std::string output;   // after the banner
};

// A track of nothing but its end event. Placed after a bad header, it leaves the header as the
// only thing to refuse.
TrackBuilder end_only()
{
    TrackBuilder t;
    t.end();
    return t;
}

// No end event is added: the bytes carry their own deltas and, where wanted, their own FF 2F 00,
// so a case can stop in the middle of an event.
Bytes format0_track(std::initializer_list<int> bytes)
{
    TrackBuilder t;
    t.raw(bytes);
    return smf_file(0, 480, {t});
}

// Slot 0 takes about two bytes per note: 30000 notes overflow its 58000.
Bytes overflowing_track_file()
{
    TrackBuilder t;
    // Each event is four bytes, so the track has 30000 x 8 + 4 = 240004 bytes, the number in the
    // expected progress line. Ten ticks at division 480 make one output tick; once that is the
    // default length, a note and its rest take one byte each, about 60000 in all.
    for (int i = 0; i < 30000; ++i)
        t.event(10, {0x90, 0x3C, 0x64}).event(10, {0x80, 0x3C, 0x40});
    t.end();
    return smf_file(1, 480, {t});
}

TEST(FailureRun, EveryFailureRemovesTheOutputAndExitsWithOne)
{
    const Bytes end_chunk = track_chunk(end_only());
    // Two format bytes read past the end as -1 give -1 x 256 - 1 = -257, and E728 as a signed word
    // is 59176 - 65536 = -6360. In the 2^28 case a channel 2 event separates two events of channel
    // 1, whose interval becomes 0x0FFFFFFF + 1, one more than a four-byte delta holds.
    const FailureCase cases[] = {
        {"no MThd", concat({ascii("RIFF"), end_chunk}), "Gee... It's not SMF!\n"},
        {"header length 8", concat({ascii("MThd"), from_hex("00 00 00 08 00 01 00 01 01 E0 00 00"), end_chunk}),
         "ERROR! abnormal block length\n"},
        {"format 2", concat({header_chunk(2, 1, 480), end_chunk}), "ERROR! This format is not supported. (2)\n"},
        {"header cut short", from_hex("4D 54 68 64 00 00 00 06"), "ERROR! This format is not supported. (-257)\n"},
        {"track count 0x0100", concat({header_chunk(1, 0x0100, 480), end_chunk}), "ERROR! too many tracks.\n"},
        {"division E7 28", concat({header_chunk(1, 1, 0xE728), end_chunk}),
         "ERROR! This time base is not supported. (-6360)\n"},
        {"division 0", concat({header_chunk(1, 1, 0), end_chunk}), "ERROR! This time base is not supported. (0)\n"},
        {"format 0 with 2 tracks", concat({header_chunk(0, 2, 480), end_chunk, end_chunk}),
         kFormat0 + "Too many tracks. 2 \n"},
        {"format 0 with 0 tracks", concat({header_chunk(0, 0, 480), end_chunk}), kFormat0 + "Too many tracks. 0 \n"},
        {"format 0 without MTrk", header_chunk(0, 1, 480), kFormat0 + "There's no track header.\n"},
        {"format 0 ending inside note data", format0_track({0x00, 0x90, 0x3C}),
         kFormat0 + "There's no track_end event.\n"},
        {"format 0 ending in a running-status run", format0_track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64, 0x00}),
         kFormat0 + "There's no track_end event.\n"},
        {"format 0 end of track of length 1", format0_track({0x00, 0xFF, 0x2F, 0x01}),
         kFormat0 + "abnormal code 'FF 2F 1'\n"},
        {"format 0 with F2", format0_track({0x00, 0xF2, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00}),
         kFormat0 + "abnormal code 'f2'\n"},
        {"format 0 with 2^28 ticks in one target",
         format0_track({0x00, 0x90, 0x3C, 0x64, 0xFF, 0xFF, 0xFF, 0x7F, 0x91, 0x3C, 0x64, 0x01, 0x90, 0x3E, 0x64, 0x00,
                        0xFF, 0x2F, 0x00}),
         kFormat0 + "ERROR! Too long delta time.\n"},
        {"slot 0 over its capacity", overflowing_track_file(),
         "trk  1 [240004] Too long track! Memory over. #0\n"},
    };
    for (const FailureCase& c : cases) {
        TempDir dir;
        dir.write_text("rzk.cfg", "");
        dir.write("song.mid", c.file);
        RunResult r = run_ostrel(dir, {"song.mid"});
        EXPECT_EQ(r.output, kBanner + c.output) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
        // The exact listing catches any stray working file as well as a leftover song.fm.
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"rzk.cfg", "song.mid"})) << c.what;
    }
}

TEST(FailureRun, FormatZeroSplitLeavesTheDirectoryAlone)
{
    TempDir dir;
    dir.write_text("rzk.cfg", "");
    dir.write_text("0123", "a file of the user's\n");
    TrackBuilder t;
    t.tempo(0, 500000).event(0, {0x90, 0x3C, 0x64}).event(480, {0x80, 0x3C, 0x40}).end();
    dir.write("song.mid", smf_file(0, 480, {t}));
    RunResult r = run_ostrel(dir, {"song.mid"});
    EXPECT_EQ(r.status, 0);
    // The 11 bytes of track 1 match a 7-byte tempo event plus the 4-byte end event. Only this
    // prefix of the output is compared.
    const std::string start = kBanner + kFormat0 + "FORMAT 0 -> 1 convert OK.\ntrk  1 [   11] ";
    EXPECT_EQ(r.output.substr(0, start.size()), start);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"0123", "rzk.cfg", "song.fm", "song.mid"}));
    // An overwritten file would still be listed under its name, so its content is compared too.
    EXPECT_EQ(dir.read("0123"), ascii("a file of the user's\n"));
}
}
