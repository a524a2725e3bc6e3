/*
 * Drives WholeOutput in a temporary directory and judges it by the files found there afterwards.
 * New bytes stay out of the target until commit() puts them in place; an output destroyed, unwound
 * by an exception or assigned over before that leaves no file of its own. kOld and kNew differ, so
 * reading the target tells which of them it holds.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/whole_output.h"
#include "support/run_program.h"

namespace {
const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

bool write_new(WholeOutput& out)
{
    return out.write(kNew.data(), kNew.size());
}
}

TEST(WholeOutput, CommitReplacesTheTargetAndLeavesNothingElse)
{
    TempDir dir;
    dir.write("song.fm", kOld);
    WholeOutput out(dir.file("song.fm"));
    ASSERT_TRUE(out.is_open());
    ASSERT_TRUE(write_new(out));
    EXPECT_EQ(dir.read("song.fm"), kOld);   // in place only once committed
    // The old target, and the file that holds the new bytes until the commit.
    EXPECT_EQ(dir.listing().size(), 2u);
    ASSERT_TRUE(out.commit());
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(dir.read("song.fm"), kNew);
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"song.fm"});
}

// However an output's life ends before its commit, what it made goes and an
// older file of its name stays as it was.
TEST(WholeOutput, AnOutputNotCommittedGivesItselfUp)
{
    TempDir dir;
    dir.write("old.fm", kOld);
    {
        WholeOutput out(dir.file("old.fm"));
        ASSERT_TRUE(write_new(out));
    }
    // The exception leaves the block through the output's destructor, which must remove what was
    // written; new.fm did not exist before, so no such file may remain.
    EXPECT_THROW(
        {
            WholeOutput out(dir.file("new.fm"));
            ASSERT_TRUE(write_new(out));
            throw std::runtime_error("conversion failed");
        },
        std::runtime_error);
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"old.fm"});
    EXPECT_EQ(dir.read("old.fm"), kOld);
}

TEST(WholeOutput, OwnershipMovesWithTheObject)
{
    TempDir dir;
    WholeOutput first(dir.file("a.fm"));
    WholeOutput moved(std::move(first));
    EXPECT_FALSE(first.is_open());
    EXPECT_FALSE(first.commit());
    ASSERT_TRUE(write_new(moved));
    // Assigning over an open output gives that one up.
    WholeOutput other(dir.file("b.fm"));
    ASSERT_TRUE(write_new(other));
    // From here other stands for a.fm, so the commit below puts that name in place and b.fm never
    // appears.
    other = std::move(moved);
    ASSERT_TRUE(other.commit());
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"a.fm"});
    EXPECT_EQ(dir.read("a.fm"), kNew);
}

TEST(WholeOutput, AnOutputThatCannotBeMadeWritesAndCommitsNothing)
{
    TempDir dir;
    WholeOutput out(dir.path);   // a directory
    EXPECT_FALSE(out.is_open());
    EXPECT_FALSE(write_new(out));
    EXPECT_FALSE(out.commit());
    EXPECT_TRUE(dir.listing().empty());
}
