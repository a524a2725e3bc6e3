// Batches as a shell hands them over (several songs on the command line),
// going on past a song that fails, and outputs put in a folder of their own.
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace {
const Bytes kOlder = ascii("an older output that must survive\n");

std::string song_lines(const std::string& name, const Bytes& smf, const ConversionSettings& settings = {})
{
    return "> " + name + "\n" + convert_here(smf, settings).console + "\n";
}

TEST(SeveralSongs, EachIsConvertedBesideItsInputWithTheBatchsLines)
{
    TempDir dir;
    dir.write_text("rzk.cfg", kConfig);
    make_directory(dir, "x");
    make_directory(dir, "y.d");
    make_directory(dir, "xe.d");
    const Bytes a = tune(60), b = tune(62, 2), c = tune(64);
    dir.write("x/a.mid", a);
    dir.write("y.d/b.std", b);
    dir.write("c.mid", c);
    // A switch anywhere applies to every song; an argument that is no
    // switch is a song, whatever its second character ("xe" is no /E).
    // The second argument names an existing song, which makes every one of
    // them a song; a name without extension is tried with each in turn.
    RunResult run = run_ostrel(dir, {"x/a.mid", "c.mid", "/e50", "xe.d/../y.d/b"});
    const ConversionSettings reverb50{50, 110, 4, 0, 0};
    EXPECT_EQ(run.output, kBanner + song_lines("x/a.mid", a, reverb50) + song_lines("c.mid", c, reverb50) +
                              song_lines("xe.d/../y.d/b", b, reverb50));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"c.fm", "c.mid", "rzk.cfg", "x/a.fm", "x/a.mid",
                                                       "y.d/b.fm", "y.d/b.std"}));
    EXPECT_EQ(to_hex(dir.read("x/a.fm")), to_hex(convert_here(a, reverb50).image));
    EXPECT_EQ(to_hex(dir.read("y.d/b.fm")), to_hex(convert_here(b, reverb50).image));
    EXPECT_EQ(to_hex(dir.read("c.fm")), to_hex(convert_here(c, reverb50).image));
}

// Without --keep-going the first song that fails ends the run, as in a
// wildcard batch; with it, the run goes on and says how many were converted.
TEST(SeveralSongs, KeepGoingConvertsTheRestAndCountsThem)
{
    const Bytes a = tune(60), c = tune(64);
    struct Case {
        std::vector<std::string> args;
        bool keep_going;
    };
    // The second argument of several songs is a song (a broken one there
    // would be the output name).
    const Case cases[] = {
        {{"*.mid"}, false},
        {{"--keep-going", "*.mid", "/e90"}, true},
        {{"a.mid", "c.mid", "b.mid", "c.mid", "--keep-going"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.back());
        TempDir dir;
        dir.write_text("rzk.cfg", kConfig);
        dir.write("a.mid", a);
        dir.write_text("b.mid", "no header here");
        dir.write("c.mid", c);
        dir.write("b.fm", kOlder);
        RunResult run = run_ostrel(dir, k.args);
        const std::string broken = "> b.mid\nGee... It's not SMF!\n";
        if (k.args[0] == "a.mid")
            EXPECT_EQ(run.output, kBanner + song_lines("a.mid", a) + song_lines("c.mid", c) + broken +
                                      song_lines("c.mid", c) + "3 of 4 songs converted\n");
        else if (k.keep_going)
            EXPECT_EQ(run.output, kBanner + song_lines("a.mid", a) + broken + song_lines("c.mid", c) +
                                      "2 of 3 songs converted\n");
        else
            EXPECT_EQ(run.output, kBanner + song_lines("a.mid", a) + broken);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(to_hex(dir.read("a.fm")), to_hex(convert_here(a).image));
        EXPECT_EQ(to_hex(dir.read("b.fm")), to_hex(kOlder));
        EXPECT_EQ(dir.exists("c.fm"), k.keep_going);
        if (k.keep_going) {
            EXPECT_EQ(to_hex(dir.read("c.fm")), to_hex(convert_here(c).image));
        }
    }
}

// Every song that fails counts, whatever made it fail; a run where none
// fails ends as it always has.
TEST(SeveralSongs, KeepGoingCountsEveryKindOfFailure)
{
    TempDir dir;
    dir.write_text("rzk.cfg", kConfig);
    const Bytes a = tune(60);
    dir.write("a.mid", a);
    dir.write("b.mid", a);
    dir.write("b.fm", a);   // a song is never replaced
    make_directory(dir, "d.mid");
    RunResult run = run_ostrel(dir, {"b.mid", "a.mid", "missing", "d.mid", "--keep-going"});
    EXPECT_EQ(run.output, kBanner + "> b.mid\nERROR! Output file b.fm is a MIDI file.\n" + song_lines("a.mid", a) +
                              "> missing\nERROR! Unable to open missing\n> d.mid\nERROR! Unable to open d.mid\n" +
                              "1 of 4 songs converted\n");
    EXPECT_EQ(run.status, 1);

    TempDir fine;
    fine.write_text("rzk.cfg", kConfig);
    fine.write("a.mid", a);
    run = run_ostrel(fine, {"a.mid", "--keep-going"});
    EXPECT_EQ(run.output, kBanner + convert_here(a).console + "\n");
    EXPECT_EQ(run.status, 0);
}

TEST(OutputDir, EveryOutputGoesThereAndNothingBesideTheInputs)
{
    const Bytes a = tune(60), b = tune(62);
    struct Case {
        std::vector<std::string> args;
        std::string console;
        std::vector<std::string> outputs;   // in out/, with what each holds
    };
    const Case cases[] = {
        {{"--output-dir", "out", "sub/*.mid"}, song_lines("a.mid", a) + song_lines("b.mid", b), {"a.fm", "b.fm"}},
        {{"sub/a", "sub/b.mid", "--output-dir=out/"}, song_lines("sub/a", a) + song_lines("sub/b.mid", b),
         {"a.fm", "b.fm"}},
        {{"sub/a.mid", "--output-dir", "out"}, convert_here(a).console + "\n", {"a.fm"}},
        {{"sub/a.mid", "sub/x.dat", "--output-dir", "out"}, convert_here(a).console + "\n", {"x.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        TempDir dir;
        dir.write_text("rzk.cfg", kConfig);
        make_directory(dir, "sub");
        make_directory(dir, "out");
        dir.write("sub/a.mid", a);
        dir.write("sub/b.mid", b);
        RunResult run = run_ostrel(dir, c.args);
        EXPECT_EQ(run.output, kBanner + c.console);
        EXPECT_EQ(run.status, 0);
        std::vector<std::string> listing{"rzk.cfg", "sub/a.mid", "sub/b.mid"};
        for (const std::string& name : c.outputs)
            listing.insert(listing.begin(), "out/" + name);
        std::sort(listing.begin(), listing.end());
        EXPECT_EQ(dir.listing(), listing);
        EXPECT_EQ(to_hex(dir.read("out/" + c.outputs[0])), to_hex(convert_here(a).image));
    }
}

TEST(OutputDir, AFolderThatIsNotThereOrNotNamedIsRefused)
{
    struct Case {
        std::vector<std::string> args;
        std::string console;
    };
    const Case cases[] = {
        {{"a.mid", "--output-dir", "none"}, "ERROR! Unable to open none\n"},
        {{"*.mid", "--output-dir", "a.mid"}, "ERROR! Unable to open a.mid\n"},
        {{"a.mid", "--output-dir"}, "Error! --output-dir needs a directory.\n" + kUsage},
        {{"a.mid", "--output-dir="}, "Error! --output-dir needs a directory.\n" + kUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console);
        TempDir dir;
        dir.write_text("rzk.cfg", kConfig);
        dir.write("a.mid", tune(60));
        RunResult run = run_ostrel(dir, c.args);
        EXPECT_EQ(run.output, kBanner + c.console);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"a.mid", "rzk.cfg"}));
    }
}
}
