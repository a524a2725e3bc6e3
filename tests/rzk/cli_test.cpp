/*
 * Runs rzkdump as a program of its own and checks its exit status, what it prints and the files it
 * writes. Each test makes a TempDir, puts .fm images or MIDI songs into it and passes names
 * relative to it. Status 0 stands for success, 1 for a file that cannot be used and 2 for a wrong
 * command line. Exported files are compared with what export_midi and export_svg return for the
 * same bytes, so the tests cover the program around the exporters and not the exporters' own
 * output.
 */
#include <gtest/gtest.h>

#include "fm_fixture.h"
#include "rzk/midi_export.h"
#include "rzk/svg_export.h"

namespace {
// The channel starts at 2064; the six preamble bytes and the two of 6D 70 put the unknown byte
// 0x62 at 2072, the offset that the expected messages name.
Bytes broken_file()
{
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex("6D 70 62 30 75 FF FF")}));
    return fm_image(f);
}

TEST(Rzkdump, HelpAndVersion)
{
    TempDir dir;
    RunResult help = run_rzkdump(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: rzkdump FILE.fm\n", 0), 0u) << help.output;
    RunResult version = run_rzkdump(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("rzkdump ", 0), 0u);
}

TEST(Rzkdump, UsageErrorsExitWithTwo)
{
    // In order: no input, an unknown option, an option without its value, two inputs, --check
    // together with an export, and --force with nothing to write.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--frobnicate", "a.fm"}, {"--midi"}, {"a.fm", "b.fm"}, {"--check", "--midi", "o.mid", "a.fm"},
        {"--force", "a.fm"}};
    TempDir dir;
    for (const auto& args : cases) {
        RunResult r = run_rzkdump(dir, args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.output, "");
        EXPECT_NE(r.error.find("Try 'rzkdump --help'."), std::string::npos) << r.error;
    }
}

TEST(Rzkdump, ChecksFilesAndReportsProblemsOnStandardError)
{
    TempDir dir;
    dir.write("good.fm", small_fm());
    dir.write("bad.fm", broken_file());
    RunResult good = run_rzkdump(dir, {"--check", "good.fm"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.output, "good.fm: sound\n");
    EXPECT_EQ(good.error, "");

    // The good file is still reported on standard output, but one bad file is enough to make the
    // status of the whole run 1.
    RunResult both = run_rzkdump(dir, {"--check", "good.fm", "bad.fm"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.output, "good.fm: sound\n");
    EXPECT_EQ(both.error, "bad.fm: channel 1 at 2064: unknown command byte 0x62 at offset 2072\n");

    RunResult missing = run_rzkdump(dir, {"--check", "none.fm"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.error, "rzkdump: none.fm: no such file\n");
}

TEST(Rzkdump, ListsOnStandardOutput)
{
    TempDir dir;
    dir.write("a.fm", small_fm());
    RunResult r = run_rzkdump(dir, {"a.fm"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("file      a.fm (2077 bytes)\nmagic     \"RZKM\"\n", 0), 0u) << r.output;
    // The offset is 2064 plus six preamble bytes plus two for the level, so a change to small_fm
    // moves this line.
    EXPECT_NE(r.output.find("      2072  30 30                           0  1:1        note C3 48\n"), std::string::npos);

    dir.write("bad.fm", broken_file());
    RunResult bad = run_rzkdump(dir, {"bad.fm"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.error, "rzkdump: bad.fm: channel 1 at 2064: unknown command byte 0x62 at offset 2072\n");

    // 100 bytes end inside the header, so there is nothing to list and standard output stays
    // empty.
    dir.write("short.fm", Bytes(100, 0));
    RunResult short_file = run_rzkdump(dir, {"short.fm"});
    EXPECT_EQ(short_file.status, 1);
    EXPECT_EQ(short_file.output, "");
    EXPECT_EQ(short_file.error, "rzkdump: short.fm: file is 100 bytes, shorter than the 2063-byte header\n");
}

TEST(Rzkdump, WritesMidiAndSvgFiles)
{
    TempDir dir;
    Bytes file = small_fm();
    dir.write("a.fm", file);
    // Uses both spellings of an option with a value: as the next argument, and after an equals
    // sign.
    RunResult r = run_rzkdump(dir, {"--midi", "a.mid", "--svg=a.svg", "a.fm"});
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(dir.read("a.mid"), export_midi(file));
    std::string svg = export_svg(file);
    EXPECT_EQ(dir.read("a.svg"), Bytes(svg.begin(), svg.end()));

    dir.write("bad.fm", broken_file());
    RunResult bad = run_rzkdump(dir, {"--midi", "bad.mid", "bad.fm"});
    EXPECT_EQ(bad.status, 1);
    // The status alone would not show an output file left behind by the failed export.
    EXPECT_FALSE(dir.exists("bad.mid"));

    RunResult unwritable = run_rzkdump(dir, {"--midi", "no/such/dir/a.mid", "a.fm"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.error, "rzkdump: no/such/dir/a.mid: cannot be created\n");
}

// A song given where an .fm file belongs is named as such, whatever the
// command, and nothing is written.
TEST(Rzkdump, AStandardMidiFileInPlaceOfTheFmFileIsToBeConvertedFirst)
{
    TempDir dir;
    TrackBuilder track;
    track.event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    const Bytes song = smf_file(1, 96, {track});
    dir.write("song.mid", song);
    // Behind a prefix the converter finds the song all the same.
    dir.write("wrapped.mid", concat({Bytes(128, 0x00), song}));
    dir.write("a.fm", small_fm());
    const std::vector<std::vector<std::string>> runs = {
        {"song.mid"}, {"wrapped.mid"}, {"--check", "song.mid"}, {"--midi", "out.mid", "song.mid"},
        {"--svg", "out.svg", "song.mid"}, {"--midi", "out.mid", "--svg", "out.svg", "wrapped.mid"}};
    for (const auto& args : runs) {
        RunResult r = run_rzkdump(dir, args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(r.output, "");
        // The input has to stay last in every row of runs, because args.back() supplies the name
        // in the message.
        EXPECT_EQ(r.error, "rzkdump: " + args.back() + " is a Standard MIDI File; convert it with ostrel first\n");
    }
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"a.fm", "song.mid", "wrapped.mid"}));

    // The check goes on with the other files.
    RunResult both = run_rzkdump(dir, {"--check", "song.mid", "a.fm"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.output, "a.fm: sound\n");
    EXPECT_EQ(both.error, "rzkdump: song.mid is a Standard MIDI File; convert it with ostrel first\n");
}
}
