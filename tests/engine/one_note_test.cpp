// One note's road through the converter, end to end: the .fm file byte for
// byte and what the console shows; and the conversion failures that leave
// no output file behind.
#include <gtest/gtest.h>

#include "engine_support.h"
#include "support/run_program.h"

namespace {
// Runs the whole program on files in a temporary directory and checks its exit status, console
// output, directory listing and, on success, the bytes of the .fm file. The configuration gives
// PCM number 5 a name and sets up one program that uses it. The success case spells out the
// complete expected image. The failure cases put a faulty track behind a good one and expect
// status 1 and no .fm file.
const char* const kConfig = "*pcmfile\n5 piano.pcm\n*program\n5 2 1 0 0 0\n";

TEST(OneNote, FromNoteOnToTheOutputChannel)
{
    // A note-on 90 3C 64 of channel 1 at tick 480 (division 480) in the
    // second track, and its note-off a quarter later.
    TrackBuilder first;
    first.meta_text(0, 0x03, "Song").end();
    TrackBuilder second;
    // At division 480 a quarter is 480 ticks, while the stream counts 48 for it. The wait before
    // the note therefore becomes 75 30 and the note itself 3C 30.
    second.event(480, {0x90, 0x3C, 0x64}).event(480, {0x80, 0x3C, 0x40}).end();
    TempDir dir;
    dir.write_text("rzk.cfg", kConfig);
    dir.write("song.mid", smf_file(1, 480, {first, second}));

    RunResult run = run_ostrel(dir, {"song.mid"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kBanner + "trk  1 [   12] \"Song\"\n" + "trk  2 [   14] .\n" +
                              "\n1 Channels in FM File\n" + "\n");
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"rzk.cfg", "song.fm", "song.mid"}));
    Bytes expected = from_hex("52 5A 4B 4D 18 1C 00 10 01 01 80 10 07 FF FF FF");
    // The image starts out filled with FF and the pieces are copied over it, so any byte not set
    // below must still be FF in the real file.
    expected.resize(2064, 0xFF);
    auto put = [&](std::size_t at, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(at)); };
    // Channel starts are stored in units of 16 bytes, low byte first: 0x81 is 129, and 129 x 16 =
    // 2064. The PCM entry below is a plain offset, 0x0210 = 528.
    put(16, from_hex("81 00"));                                       // the channel at 2064
    put(272, from_hex("10 02"));                                      // PCM entry at 528
    put(528, concat({from_hex("05"), ascii("piano.pcm"), from_hex("00")}));
    put(1808, concat({from_hex("04"), ascii("Song")}));
    expected[2063] = 0x00;                                            // padding
    Bytes channel = from_hex("FE 00 7F 01 E3 0A 75 30 6D 77 73 05 78 11 3C 30 75 FF FF");
    expected.insert(expected.end(), channel.begin(), channel.end());
    EXPECT_EQ(to_hex(dir.read("song.fm")), to_hex(expected));
}

struct FailureCase {
    const char* name;
    TrackBuilder track;
    std::string message;
};

std::vector<FailureCase> failure_cases()
{
    TrackBuilder no_end;
    no_end.event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0x40});
    TrackBuilder bad_tempo;
    bad_tempo.event(0, {0x90, 60, 100}).raw({0x00, 0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20, 0x00}).end();
    TrackBuilder chord;
    // Keys 20 to 66 are 47 notes, one more than there are slots.
    for (int key = 20; key < 67; ++key)
        chord.event(0, {0x90, key, 100});
    chord.end();
    return {
        {"end of input inside a track", no_end, "There's no track_end event.\n"},
        {"a tempo of four bytes", bad_tempo, "abnormal code 'FF 51 4'\n"},
        {"47 notes at once", chord, "Too many chord! Memory over.\n"},
    };
}

TEST(ConversionFailure, DeletesTheOutputAndEndsWithStatusOne)
{
    for (const FailureCase& c : failure_cases()) {
        TrackBuilder first;
        // This good track has already produced a channel, shown by its dot on the console, when
        // the second track fails.
        first.event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0x40}).end();
        // A new directory for each case keeps files from an earlier run out of the listing.
        TempDir dir;
        dir.write_text("rzk.cfg", kConfig);
        dir.write("song.mid", smf_file(1, 48, {first, c.track}));

        RunResult run = run_ostrel(dir, {"song.mid"});

        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.output, kBanner + progress(1, first) + ".\n" + progress(2, c.track) + c.message)
            << c.name;
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"rzk.cfg", "song.mid"})) << c.name;
    }
}
}
