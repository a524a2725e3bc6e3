// What rzkdump finds in an output's place before it writes: another user's
// link in a shared directory is not followed, and an older file of any size
// is told apart at once.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fm_fixture.h"

namespace {
constexpr uid_t kOtherUser = 65534;

TEST(RzkdumpOldOutputs, AnotherUsersLinkInASharedDirectoryIsNotFollowed)
{
    if (!programs_run_natively() || geteuid() != 0)
        GTEST_SKIP() << "needs root, to make links of another user (uid 65534) natively";
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("shared").c_str(), 0755), 0);
    dir.write("victim.dat", ascii("a file of root's\n"));
    dir.write("shared/in.fm", small_fm());
    ASSERT_EQ(symlink("../victim.dat", dir.file("shared/out.svg").c_str()), 0);
    ASSERT_EQ(lchown(dir.file("shared/out.svg").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
    const auto before = snapshot(dir);
    RunResult run = run_program(dir.file("shared"), RZKDUMP_BINARY, {"--svg", "out.svg", "in.fm"});
    EXPECT_EQ(run.error, "rzkdump: out.svg: is another user's link in a shared directory; not followed; nothing written\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(snapshot(dir), before);

    // The directory's owner's link is followed.
    ASSERT_EQ(chown(dir.file("shared").c_str(), kOtherUser, kOtherUser), 0);
    run = run_program(dir.file("shared"), RZKDUMP_BINARY, {"--svg", "out.svg", "in.fm"});
    EXPECT_EQ(run.status, 0) << run.error;
    const Bytes svg = dir.read("victim.dat");
    EXPECT_EQ(std::string(svg.end() - 7, svg.end()), "</svg>\n");
}

TEST(RzkdumpOldOutputs, AnOlderFileOfAnySizeIsToldApartAtOnce)
{
    if (!programs_run_natively())
        GTEST_SKIP() << "the time of a run through a runner is the runner's";
    TempDir dir;
    dir.write("in.fm", small_fm());
    dir.write("out.svg", Bytes());
    ASSERT_EQ(truncate(dir.file("out.svg").c_str(), off_t{1} << 32), 0);
    const auto start = std::chrono::steady_clock::now();
    RunResult run = run_rzkdump(dir, {"--svg", "out.svg", "in.fm"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_LT(seconds, 2.0);
    struct stat info;
    ASSERT_EQ(stat(dir.file("out.svg").c_str(), &info), 0);
    ASSERT_LT(info.st_size, off_t{1} << 30);   // not read whole when it is still the old one
    const Bytes svg = dir.read("out.svg");
    EXPECT_EQ(std::string(svg.end() - 7, svg.end()), "</svg>\n");
}
}
