#include <gtest/gtest.h>

#include <chrono>

#include "fm_fixture.h"
#include "output/file_layout.h"

namespace {
constexpr long kMemoryLimitKb = 256 * 1024;
constexpr double kTimeLimitSeconds = 60.0;
// Memory and time are what the program is held to where nothing (a sanitizer
// or a runner such as wine) adds its own.

Bytes repeated(int times, int depth)
{
    Bytes out;
    for (int i = 0; i < depth; ++i) {
        out.push_back(0x60);
        out.push_back(static_cast<std::uint8_t>(times));
    }
    return out;
}

// `body` inside `depth` nested sections of `times` passes, then a rest.
Bytes nested_channel(const std::string& body, int times, int depth)
{
    return concat({preamble_hex(), repeated(times, depth), from_hex(body), Bytes(depth, 0x61), from_hex("75 FF FF")});
}

Bytes one_channel_file(const Bytes& channel, int channels = 1)
{
    FmFixture f;
    for (int i = 0; i < channels; ++i)
        f.channels.push_back(channel);
    return fm_image(f);
}

// A stream of default-length notes as long as a file can hold, and every
// entry of the channel table pointing into it: 128 walks of a million items.
Bytes largest_file()
{
    FmFixture f;
    const std::size_t notes = fm_layout::kLargestFileSize - 2100;
    f.channels.push_back(concat({preamble_hex(), Bytes(notes, 0xB0), from_hex("FF FF")}));
    Bytes file = fm_image(f);
    for (std::uint32_t i = 1; i < fm_layout::kChannelTableEntries; ++i) {
        // Half the channels start where the first does, half further in.
        std::uint32_t entry = 2064 / 16 + (i % 2 ? 0 : i);
        file[16 + 2 * i] = static_cast<std::uint8_t>(entry & 0xFF);
        file[17 + 2 * i] = static_cast<std::uint8_t>(entry >> 8);
    }
    return file;
}

struct BoundCase {
    const char* what;
    std::vector<std::string> args;   // run on "in.fm"
    int status;
    std::string err;                 // standard error, whole
};

void run_bounded(const Bytes& file, const std::vector<BoundCase>& cases)
{
    TempDir dir;
    dir.write("in.fm", file);
    for (const BoundCase& c : cases) {
        auto start = std::chrono::steady_clock::now();
        RunResult r = run_rzkdump(dir, c.args);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.error, c.err) << c.what;
        if (c.status != 0) {
            EXPECT_EQ(dir.listing(), (std::vector<std::string>{"in.fm"})) << c.what;
        }
        if (memory_measured_natively()) {
            EXPECT_LE(peak_child_rss_kb(), kMemoryLimitKb) << c.what;
            EXPECT_LT(seconds, kTimeLimitSeconds) << c.what;
        }
    }
}

const char kTooMuch[] = "rzkdump: in.fm: channel 1 at 2064: the playback is too long to render: more than 1114112 "
                        "notes, events and text bytes, repeats unrolled\n";

TEST(RzkdumpBounds, NestedRepeatsAreListedOrRefusedWithinBounds)
{
    // 40 channels of a level and a note in 255^4 passes each: listed at once,
    // too much to render.
    run_bounded(one_channel_file(nested_channel("6D 70 B0", 255, 4), 40),
                {{"listing", {"in.fm"}, 0, ""},
                 {"check", {"--check", "in.fm"}, 0, ""},
                 {"midi", {"--midi", "out.mid", "in.fm"}, 1, kTooMuch},
                 {"svg", {"--svg", "out.svg", "in.fm"}, 1, kTooMuch}});
    // A 255-byte text in 255^3 passes.
    std::string text = "FD FF";
    for (int i = 0; i < 255; ++i)
        text += " 41";
    run_bounded(one_channel_file(nested_channel(text, 255, 3)),
                {{"midi", {"--midi", "out.mid", "in.fm"}, 1, kTooMuch}, {"listing", {"in.fm"}, 0, ""}});
    // A time signature in 255^4 passes: every bar number depends on them all.
    run_bounded(one_channel_file(nested_channel("FB 30 00 03 02 B0", 255, 4)),
                {{"listing", {"in.fm"}, 1,
                  "rzkdump: in.fm: channel 1 at 2064: no bar numbers are shown: the playback is too long to render: "
                  "more than 1114112 notes, events and text bytes, repeats unrolled\n"},
                 {"svg", {"--svg", "out.svg", "in.fm"}, 1, kTooMuch}});
    // 200000 sections deep: 2 to the power of 200000 passes.
    const int depth = 200000;
    run_bounded(one_channel_file(nested_channel("B0", 2, depth)),
                {{"listing", {"in.fm"}, 1,
                  "rzkdump: in.fm: channel 1 at 2064: plays longer than 1099511627776 ticks; the items after that "
                  "show no time\n"},
                 {"check", {"--check", "in.fm"}, 0, ""},
                 {"midi", {"--midi", "out.mid", "in.fm"}, 1, kTooMuch}});
}

TEST(RzkdumpBounds, RendersWhatFitsTheLimitWhole)
{
    // 255 x 255 x 17 = 1105425 notes, just under the limit.
    TempDir dir;
    dir.write("in.fm", one_channel_file(concat({preamble_hex(), from_hex("60 FF 60 FF 60 11 30 01 61 61 61 FF FF")})));
    RunResult r = run_rzkdump(dir, {"--midi", "out.mid", "--svg", "out.svg", "in.fm"});
    ASSERT_EQ(r.status, 0) << r.error;
    SmfImage smf = read_midi(dir.read("out.mid"));
    ASSERT_EQ(smf.notes.size(), 1105425u);
    EXPECT_EQ(smf.notes.back(), (SmfNote{0, 0, 0x30, 1, 1105424, 1}));
    Bytes svg = dir.read("out.svg");
    EXPECT_EQ(std::string(svg.end() - 7, svg.end()), "</svg>\n");
    if (memory_measured_natively()) {
        EXPECT_LE(peak_child_rss_kb(), kMemoryLimitKb);
    }
}

TEST(RzkdumpBounds, LargestFileWithEveryChannelInOneStream)
{
    const Bytes file = largest_file();
    ASSERT_LE(file.size(), fm_layout::kLargestFileSize);
    TempDir dir;
    dir.write("in.fm", file);
    RunResult listing = run_rzkdump(dir, {"in.fm"});
    EXPECT_EQ(listing.status, 0) << listing.error;
    // Every byte listed once: a line an item for channel 1, one line for
    // each channel after it.
    EXPECT_LT(listing.output.size(), 100u * 1024 * 1024);
    EXPECT_NE(listing.output.find("channel 127 at 4080 (entry 0x00ff): 1110004 bytes, 26640048 ticks (138751:2)\n"
                               "    offset  bytes                       ticks  bar:beat   item\n"
                               "      4080  ~ 1110003 items in bytes listed above, to offset 1114082\n"),
              std::string::npos);
    RunResult check = run_rzkdump(dir, {"--check", "in.fm"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.error.rfind("in.fm: channel 2 at 2064: does not start after the channel before it, at 2064\n", 0),
              0u)
        << check.error.substr(0, 200);
    RunResult midi = run_rzkdump(dir, {"--midi", "out.mid", "in.fm"});
    EXPECT_EQ(midi.status, 1);
    EXPECT_EQ(midi.error, "rzkdump: in.fm: channel 2 at 2064: the playback is too long to render: more than 1114112 "
                        "notes, events and text bytes, repeats unrolled\n");
    EXPECT_FALSE(dir.exists("out.mid"));
    if (memory_measured_natively()) {
        EXPECT_LE(peak_child_rss_kb(), kMemoryLimitKb);
    }
}

TEST(RzkdumpBounds, RunningOutOfMemoryIsAMessage)
{
    if (!memory_measured_natively())
        GTEST_SKIP() << "a sanitizer or a runner needs more address space than the limit leaves";
    TempDir dir;
    dir.write("in.fm", largest_file());
    // The program starts within this address space, linked whole or not,
    // but the walk of the long stream needs about twice as much (linked
    // whole, the program itself maps some 8 MB less).
    StartOptions limited;
    limited.address_space_limit = 24000 * 1024LL;
    ASSERT_EQ(run_rzkdump(dir, {"--version"}, limited).status, 0);
    RunResult r = run_rzkdump(dir, {"--check", "in.fm"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.error, "rzkdump: out of memory\n");
}
}
