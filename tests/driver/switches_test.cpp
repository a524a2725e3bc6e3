/*
 * Runs the converter on command lines and checks the console text, the exit status and the files
 * left behind. Each run gets its own temporary directory, so the listing shows exactly what that
 * run created. Refused switches have to end with status 1 and the usage text; for accepted ones
 * the expected console text and image come from converting the same bytes inside the test, with
 * the settings the switches should produce.
 */
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace {
TEST(Usage, NoArgumentsPrintsTheBannerAndTheSixUsageLines)
{
    TempDir dir;
    RunResult run = run_ostrel(dir, {});
    EXPECT_EQ(run.output, kBanner + kUsage);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(dir.listing().empty());
}

// Asked for help or the version, the converter says so and opens nothing.
TEST(Usage, HelpAndVersionAreAnsweredWithStatusZero)
{
    const std::pair<const char*, std::string> cases[] = {
        {"--help", kBanner + kUsage}, {"-h", kBanner + kUsage}, {"/?", kBanner + kUsage}, {"--version", kBanner}};
    for (const auto& [arg, text] : cases) {
        SCOPED_TRACE(arg);
        TempDir dir;
        RunResult run = run_ostrel(dir, {arg});
        EXPECT_EQ(run.output, text);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(dir.listing().empty());
    }
}

// The switches are checked before the configuration is looked for: none
// exists here, and only the switch error is printed.
TEST(Switches, RefusedValuesPrintTheirMessageAndTheUsage)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The first bad argument decides the message: /e300 is reported although /x follows it. The
    // message for a bare / holds a zero byte, so its length of 26 is given explicitly; without it
    // the string would end at that byte.
    const Case cases[] = {
        {{"song", "/e256"}, "Error! /E parameter is too big.\n"},
        {{"song", "-E65792"}, "Error! /E parameter is too big.\n"},   // 256 after reduction modulo 65536
        {{"song", "/c110,13"}, "Error! /C second parameter is too big.\n"},
        {{"song", "/C256,13"}, "Error! /C first parameter is too big.\n"},
        {{"song", "/x"}, "Error! unknown switch 'x'\n"},
        {{"song", "out.fm", "/e50", "-Q"}, "Error! unknown switch 'Q'\n"},
        {{"song", "/e50", "/e300", "/x"}, "Error! /E parameter is too big.\n"},
        {{"song", "/"}, std::string("Error! unknown switch '\0'\n", 26)},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("song.mid", empty_song());
        RunResult run = run_ostrel(dir, c.args);
        EXPECT_EQ(run.output, kBanner + c.message + kUsage) << c.args[1];
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"song.mid"});
    }
}

TEST(Switches, AcceptedValuesReachTheConversion)
{
    struct Case {
        std::vector<std::string> args;
        ConversionSettings settings;
    };
    // Settings are listed as /E, the two /C values, /V and /D; 90, 110, 4, 0, 0 stand where no
    // switch applies. A later switch replaces an earlier one, and 65791 becomes 255 after
    // reduction modulo 65536.
    const Case cases[] = {
        {{"song", "/e255"}, {255, 110, 4, 0, 0}},
        {{"song", "/e-5"}, {-5, 110, 4, 0, 0}},
        {{"song", "/E65791"}, {255, 110, 4, 0, 0}},
        {{"song", "/c200,12"}, {90, 200, 12, 0, 0}},
        {{"song", "/c50,7", "/C60"}, {90, 60, 7, 0, 0}},   // no ',': the second value stays
        {{"song", "-d20"}, {90, 110, 4, 0, 20}},
        {{"song", "/v-30", "/V40x", "/d5"}, {90, 110, 4, 40, 5}},
        {{"song", "/e50", "foo"}, {50, 110, 4, 0, 0}},
        {{"song", "/e50", ""}, {50, 110, 4, 0, 0}},
        {{"song", "/v0", "xe70"}, {70, 110, 4, 0, 0}},   // the second character decides
        {{"song", "//rzk.cfg", "/e0"}, {0, 110, 4, 0, 0}},
    };
    const Bytes song = tune(60);
    const Bytes default_image = convert_here(song).image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        TempDir dir;
        dir.write("song.mid", song);
        dir.write_text("rzk.cfg", kConfig);
        Converted expected = convert_here(song, c.settings);
        // If the settings left the image unchanged, a run that ignored its switches would pass
        // too.
        ASSERT_NE(expected.image, default_image);
        RunResult run = run_ostrel(dir, c.args);
        EXPECT_EQ(run.output, kBanner + expected.console + "\n");
        EXPECT_EQ(run.status, 0);
        // A third argument such as foo or an empty string does not name the output, which is still
        // song.fm.
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"rzk.cfg", "song.fm", "song.mid"}));
        EXPECT_EQ(to_hex(dir.read("song.fm")), to_hex(expected.image));
    }
}
}
