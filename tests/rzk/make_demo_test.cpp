// `make demo` from a fresh build directory, as a newcomer runs it.
#include <gtest/gtest.h>

#include "fm_fixture.h"

namespace {
bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// It ends with where the .fm file went and the rzkdump commands to try on
// it next, not with a listing, and each of those commands works there.
TEST(MakeDemo, EndsWithWhereTheFileWentAndWhatToTryNext)
{
    if (!programs_run_natively())
        GTEST_SKIP() << "make demo builds the programs of this machine";
    TempDir build;
    StartOptions options;
    options.env = {"MAKEFLAGS=", "MFLAGS="};   // not the jobs of a make that runs the tests
    RunResult run = run_program(source_path(""), "/usr/bin/make", {"-s", "demo", "BUILD_DIR=" + build.path, "JOBS=3"},
                                options, 1200);
    ASSERT_EQ(run.status, 0) << run.error;
    const std::string demo = build.path + "/demo";
    const std::string rzkdump = build.path + "/tools/rzkdump/rzkdump";
    const std::string ending =
        "\nThe converted song is " + demo + "/demo.fm\n" + "To try next, in " + demo + ":\n" + "  " + rzkdump +
        " demo.fm | less                  # the file, item by item\n" + "  " + rzkdump +
        " --wav demo.wav demo.fm          # hear it as the driver will play it\n" + "  " + rzkdump +
        " --compare demo.mid demo.fm      # where it plays other than written\n";
    EXPECT_TRUE(ends_with(run.output, ending)) << run.output;
    EXPECT_EQ(run.output.find("magic     \"RZKM\""), std::string::npos);

    std::vector<std::vector<std::string>> commands = {{"demo.fm"}, {"--compare", "demo.mid", "demo.fm"}};
    if (RZKDUMP_RENDERS_WAV)
        commands.push_back({"--wav", "demo.wav", "demo.fm"});
    for (const auto& args : commands) {
        RunResult r = run_program(demo, rzkdump, args, {}, 120);
        EXPECT_EQ(r.status, 0) << testing::PrintToString(args) << r.error;
        EXPECT_NE(r.output, "") << testing::PrintToString(args);
    }
}
}
