// An rzkdump linked whole hands its WAV renderings to rzkdump-wav, found
// beside it or in the installation's folder of private programs; the
// renderings themselves are tested in wav_test.cpp, through the hand-over.
#include <gtest/gtest.h>

#include <filesystem>

#include "fm_fixture.h"
#include "platform/platform.h"

namespace {
namespace fs = std::filesystem;

class WavProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
#if !RZKDUMP_HANDS_WAV_OVER
        GTEST_SKIP() << "this rzkdump renders its WAV files itself (not linked whole, or built without "
                        "libfluidsynth)";
#endif
        root_ = fs::canonical(dir_.path).string();
        fs::create_directories(root_ + "/bin");
        fs::create_directories(root_ + "/work");
        fs::copy_file(RZKDUMP_BINARY, root_ + "/bin/rzkdump");
        dir_.write("work/song.fm", small_fm());
    }

    RunResult run(const std::vector<std::string>& args)
    {
        return run_program(root_ + "/work", root_ + "/bin/rzkdump", args, {}, 300);
    }

    TempDir dir_;
    std::string root_;
};

// Without the helper, a rendering is refused in one line that names what is
// missing and where it was looked for, with a missing synthesizer's status,
// before anything is written; the other commands do not need it.
TEST_F(WavProgram, MissingItIsReportedAndNothingIsWritten)
{
    dir_.write("work/old.wav", from_hex("01 02 03"));
    RunResult r = run({"--midi", "song.mid", "--wav", "old.wav", "song.fm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.error, "rzkdump: old.wav: cannot be rendered: rzkdump-wav, which renders WAV files, is missing "
                       "(neither " + root_ + "/bin/rzkdump-wav nor " +
                           fs::path(root_ + "/bin/" RZKDUMP_WAV_FOLDER "/rzkdump-wav").lexically_normal().string() +
                           " is there)\n");
    EXPECT_EQ(dir_.listing(), (std::vector<std::string>{"bin/rzkdump", "work/old.wav", "work/song.fm"}));
    EXPECT_EQ(dir_.read("work/old.wav"), from_hex("01 02 03"));

    RunResult check = run({"--check", "song.fm"});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.output, "song.fm: sound\n");
    RunResult midi = run({"--midi", "song.mid", "song.fm"});
    EXPECT_EQ(midi.status, 0) << midi.error;
    EXPECT_TRUE(dir_.exists("work/song.mid"));
}

// A file in its place that cannot be run is named with the system's reason.
TEST_F(WavProgram, OneThatCannotBeStartedIsReported)
{
    struct Case {
        fs::perms permissions;
        const char* reason;
    };
    const Case cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write, "Permission denied"},
        {fs::perms::owner_all, "Exec format error"},
    };
    for (const Case& c : cases) {
        dir_.write("bin/rzkdump-wav", from_hex("00 01"));
        fs::permissions(root_ + "/bin/rzkdump-wav", c.permissions);
        RunResult r = run({"--wav", "song.wav", "song.fm"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.error, "rzkdump: song.wav: cannot be rendered: " + root_ + "/bin/rzkdump-wav cannot be started (" +
                               c.reason + ")\n");
        EXPECT_FALSE(dir_.exists("work/song.wav"));
    }
}

// Installed, the helper lives in the private folder; it prints and writes
// what the rzkdump of the build tree does, in rzkdump's name, whether it
// renders or refuses to.
TEST_F(WavProgram, FoundInThePrivateFolderItRendersAsTheBuildTreeDoes)
{
    if (!is_regular_file(system_soundfont_path()))
        GTEST_SKIP() << "no General MIDI SoundFont at " << system_soundfont_path();
    const std::string folder = root_ + "/bin/" RZKDUMP_WAV_FOLDER;
    fs::create_directories(folder);
    fs::copy_file(RZKDUMP_WAV_BINARY, folder + "/rzkdump-wav");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string printed;   // how standard output and error begin
    };
    const Case cases[] = {
        {{"--wav", "song.wav", "song.fm"}, 0, "song.wav: "},
        {{"--wav", "song.wav", "--soundfont", "none.sf2", "song.fm"}, 1, "rzkdump: none.sf2: "},
    };
    for (const Case& c : cases) {
        const std::vector<std::string>& args = c.args;
        fs::remove(root_ + "/work/song.wav");
        RunResult installed = run(args);
        EXPECT_EQ(installed.status, c.status) << installed.error;
        EXPECT_EQ((installed.output + installed.error).rfind(c.printed, 0), 0u) << installed.output << installed.error;
        TempDir tree;
        tree.write("song.fm", small_fm());
        RunResult built = run_rzkdump(tree, args, {}, 300);
        EXPECT_EQ(installed.status, built.status);
        EXPECT_EQ(installed.output, built.output);
        EXPECT_EQ(installed.error, built.error);
        EXPECT_EQ(dir_.exists("work/song.wav"), tree.exists("song.wav"));
        if (tree.exists("song.wav") && dir_.exists("work/song.wav")) {
            EXPECT_EQ(dir_.read("work/song.wav"), tree.read("song.wav"));
        }
    }
}
}
