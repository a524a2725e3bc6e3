/*
 * Runs the program with wildcard patterns in a temporary directory and compares its output, exit
 * status and files with in-memory conversions of the same songs. The expected output is the banner
 * followed by one batch_lines piece for each match, in the order of conversion.
 */
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace {
// The name line and the closing line feed are the driver's own; between them stands what the
// conversion prints.
std::string batch_lines(const std::string& name, const Bytes& smf, const ConversionSettings& settings = {})
{
    return "> " + name + "\n" + convert_here(smf, settings).console + "\n";
}

TEST(Batch, ConvertsEveryMatchInBytewiseOrder)
{
    TempDir dir;
    dir.write_text("rzk.cfg", kConfig);
    // Three different songs, so an output written under the wrong name would show. 'C' sorts
    // before 'a' by byte value, and "*.mid" also takes "C.MID"; the hidden file, the text file and
    // the directory are passed over.
    const Bytes c = tune(60), a = tune(62, 2), b = empty_song();
    dir.write("C.MID", c);
    dir.write("a.mid", a);
    dir.write("b.mid", b);
    dir.write(".hidden.mid", c);
    dir.write("notes.txt", c);
    make_directory(dir, "d.mid");
    // A second argument that is not a switch plays no part in a batch.
    RunResult run = run_ostrel(dir, {"*.mid", "out.dat", "/e50"});
    const ConversionSettings reverb50{50, 110, 4, 0, 0};
    EXPECT_EQ(run.output,
              kBanner + batch_lines("C.MID", c, reverb50) + batch_lines("a.mid", a, reverb50) +
                  batch_lines("b.mid", b, reverb50));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{".hidden.mid", "C.MID", "C.fm", "a.fm", "a.mid", "b.fm",
                                                       "b.mid", "notes.txt", "rzk.cfg"}));
    EXPECT_EQ(to_hex(dir.read("C.fm")), to_hex(convert_here(c, reverb50).image));
    EXPECT_EQ(to_hex(dir.read("a.fm")), to_hex(convert_here(a, reverb50).image));
    EXPECT_EQ(to_hex(dir.read("b.fm")), to_hex(empty_header()));
}

TEST(Batch, OpensMatchesInThePatternsDirectoryAndWritesHere)
{
    TempDir dir;
    dir.write_text("rzk.cfg", kConfig);
    make_directory(dir, "sub");
    const Bytes x = tune(60), y = tune(64), decoy = tune(70);
    dir.write("sub/x.mid", x);
    dir.write("sub/y.mid", y);
    // Same name as a match but another key: if the program opened x.mid here instead of in sub,
    // the image would differ.
    dir.write("x.mid", decoy);
    RunResult run = run_ostrel(dir, {"sub/*.mid"});
    EXPECT_EQ(run.output, kBanner + batch_lines("x.mid", x) + batch_lines("y.mid", y));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.listing(),
              (std::vector<std::string>{"rzk.cfg", "sub/x.mid", "sub/y.mid", "x.fm", "x.mid", "y.fm"}));
    EXPECT_EQ(to_hex(dir.read("x.fm")), to_hex(convert_here(x).image));
    EXPECT_EQ(to_hex(dir.read("y.fm")), to_hex(convert_here(y).image));
}

TEST(Batch, MatchesAreListedOnceSoItsOwnOutputsAreNotConverted)
{
    TempDir dir;
    dir.write_text("rzk.cfg", kConfig);
    const Bytes a = tune(60);
    dir.write("a.mid", a);
    // The pattern also fits a.fm, which appears while the batch runs.
    RunResult run = run_ostrel(dir, {"a*"});
    EXPECT_EQ(run.output, kBanner + batch_lines("a.mid", a));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"a.fm", "a.mid", "rzk.cfg"}));
}

TEST(Batch, AnErrorInTheSecondFileKeepsTheFirstOutputAndRemovesTheSecond)
{
    TempDir dir;
    dir.write_text("rzk.cfg", kConfig);
    const Bytes a = tune(60);
    dir.write("a.mid", a);
    dir.write_text("b.mid", "no header here");
    RunResult run = run_ostrel(dir, {"*.mid"});
    EXPECT_EQ(run.output, kBanner + batch_lines("a.mid", a) + "> b.mid\nGee... It's not SMF!\n");
    EXPECT_EQ(run.status, 1);
    // No b.fm remains, and status 1 reports the failure although a.mid was converted.
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"a.fm", "a.mid", "b.mid", "rzk.cfg"}));
    EXPECT_EQ(to_hex(dir.read("a.fm")), to_hex(convert_here(a).image));
}
}
