// The real-world set compared with its conversions: every song, and its
// format 0 version, converted in memory with examples/rzk.cfg and compared
// with the result. Every difference must be explained; the totals of the
// findings and the time each comparison takes are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

#include "compare/compare.h"
#include "compare/report_text.h"
#include "config/config_reader.h"
#include "support/convert.h"
#include "support/run_program.h"

namespace {
// Walks the tree depth first and appends to found, so one vector collects the songs of all levels.
// The order is that of readdir, which is not fixed; the caller sorts. A directory that cannot be
// opened adds nothing, and this is how an absent set reaches SetUp as an empty list.
void find_songs(const std::string& dir, std::vector<std::string>& found)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        struct stat info;
        const std::string path = dir + "/" + name;
        // Following "." or ".." would send the recursion round the same directories. An entry that
        // stat cannot resolve, such as a dangling link, is passed over.
        if (name == "." || name == ".." || stat(path.c_str(), &info) != 0)
            continue;
        // The suffix is compared with its case, so "a.mid" is taken and "A.MID" is not; a file
        // named just ".mid" fails the length test.
        if (S_ISDIR(info.st_mode))
            find_songs(path, found);
        else if (name.size() > 4 && name.substr(name.size() - 4) == ".mid")
            found.push_back(path);
    }
    closedir(d);
}

struct Totals {
    long songs = 0, missing = 0, moved = 0, within_grid = 0, length = 0, drum_hits = 0, folded = 0, ignored = 0,
         tempo = 0, warnings = 0, config_gaps = 0, unexplained = 0;
    std::vector<double> milliseconds;

    // The hits within the grid and the drum hits are printed in brackets beside moved and length;
    // they are not added to those sums.
    void add(const ComparisonReport& r, double ms)
    {
        ++songs;
        missing += r.missing.count();
        moved += r.moved.count();
        within_grid += r.moved_within_grid;
        length += r.length.count();
        drum_hits += r.drum_hits_at_hit_length;
        folded += r.folded.count();
        // An ignored line carries its own count, so this sums events and not lines.
        for (const IgnoredLine& i : r.ignored)
            ignored += i.count;
        tempo += static_cast<long>(r.tempo.size());
        warnings += room_warnings(r);
        config_gaps += r.configuration.count();
        unexplained += r.unexplained.count();
        milliseconds.push_back(ms);
    }
    void print(const char* what)
    {
        // Sorting serves both figures: the last element is the longest time and the middle one the
        // median. With an even number the upper middle is taken: of 1, 2, 3 and 9 ms, index 4 / 2
        // = 2 gives 3. Without songs both print as 0.
        std::sort(milliseconds.begin(), milliseconds.end());
        const double median = milliseconds.empty() ? 0 : milliseconds[milliseconds.size() / 2];
        std::printf("%s: %ld songs, %ld missing, %ld moved (%ld within the grid), %ld longer or shorter (%ld drum "
                    "hits at the hit length), %ld folded, %ld ignored events, %ld tempo changes, %ld room warnings, "
                    "%ld configuration gaps, %ld unexplained; %.1f ms per song at most, %.1f median\n",
                    what, songs, missing, moved, within_grid, length, drum_hits, folded, ignored, tempo, warnings,
                    config_gaps, unexplained, milliseconds.empty() ? 0 : milliseconds.back(), median);
    }
};

class RealWorldComparison : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, the demo's included, and comes before the
    // configuration is read.
    void SetUp() override
    {
        find_songs(REALWORLD_DIR, songs_);
        std::sort(songs_.begin(), songs_.end());
        if (songs_.empty())
            GTEST_SKIP() << "the real-world set is not there (see realworld_fetch)";
        read_configuration(config_, read_file_bytes(source_path("examples/rzk.cfg")));
    }

    // Converts a song in memory with the converter's default switches and
    // compares it; fails on every unexplained difference.
    void compare(const std::string& name, const Bytes& smf, Totals& totals)
    {
        const Converted converted = convert(smf, config_, ConversionSettings{});
        // A fatal conversion leaves this function but not the caller's loop: the next song is
        // still compared, and the failed one is missing from the totals.
        ASSERT_FALSE(converted.fatal) << name << ": " << converted.console;
        CompareInput input{name, smf, name + ".fm", converted.image, "rzk.cfg", &config_};
        // The clock runs around compare_song alone, so neither the conversion nor the printing
        // counts.
        const auto start = std::chrono::steady_clock::now();
        const ComparisonReport report = compare_song(input);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        totals.add(report, took.count());
        std::printf("  %-32s %7.1f ms  %s", name.c_str(), took.count(), summary_line(report).c_str());
        EXPECT_EQ(report.unexplained.count(), 0) << report_text(report);
    }

    std::vector<std::string> songs_;
    Configuration config_;
};

TEST_F(RealWorldComparison, EveryDifferenceOfEverySongIsExplained)
{
    Totals totals;
    // The name is what follows the last slash: "set/a.mid" becomes "a.mid".
    for (const std::string& path : songs_)
        compare(path.substr(path.find_last_of('/') + 1), read_file_bytes(path), totals);
    totals.print("real-world set, format 1");
}

TEST_F(RealWorldComparison, AndOfTheirFormatZeroVersions)
{
    Totals totals;
    for (const std::string& path : songs_) {
        TempDir work;
        // The work directory is new for each song, so a merged.mid from the song before cannot be
        // read by mistake. A failed merge ends the whole test, since this assertion stands in the
        // test body.
        ASSERT_EQ(run_program(work.path, MERGE_TO_FORMAT0, {path, "merged.mid"}).status, 0) << path;
        compare(path.substr(path.find_last_of('/') + 1), work.read("merged.mid"), totals);
    }
    totals.print("real-world set, format 0 versions");
}

TEST_F(RealWorldComparison, AndTheDemo)
{
    Totals totals;
    compare("demo.mid", read_file_bytes(source_path("examples/demo.mid")), totals);
    totals.print("demo");
}
}
