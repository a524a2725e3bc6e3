// A batch converted on several threads prints and leaves exactly what the
// same batch converted one song after the other does.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

#include "driver_fixture.h"

namespace {
const Bytes kOlder = ascii("an older output that must survive\n");
const std::string kSerial = "OSTREL_JOBS=1";
const std::string kParallel = "OSTREL_JOBS=8";

std::string song_name(int k)
{
    char name[16];
    std::snprintf(name, sizeof name, "s%03d.mid", k);
    return name;
}

std::string output_name(int k)
{
    return song_name(k).substr(0, 4) + ".fm";
}

// A track name long enough that its conversion prints more than a pipe
// holds: with nobody reading, the converter waits while printing it.
Bytes chatty_song()
{
    TrackBuilder t;
    t.meta_text(0, 0x03, std::string(150000, 'x'));
    t.event(0, {0x90, 0x40, 0x64});
    t.event(96, {0x80, 0x40, 0x40});
    t.end();
    return smf_file(1, 96, {t});
}

// 200 songs of different lengths and tracks, s100 broken (or one given in
// its place), and older outputs on both sides of it.
void write_batch(const TempDir& dir, const Bytes& song_100)
{
    dir.write_text("rzk.cfg", kConfig);
    for (int k = 0; k < 200; ++k)
        dir.write(song_name(k), k == 100 ? song_100 : tune(30 + k % 60, 1 + k % 4));
    for (int k : {10, 150, 199})
        dir.write(output_name(k), kOlder);
}

TEST(ParallelBatch, PrintsAndLeavesExactlyWhatTheSerialRunDoes)
{
    const Bytes broken = ascii("no header here");
    for (bool keep_going : {false, true}) {
        SCOPED_TRACE(keep_going);
        std::vector<std::string> args{"*.mid"};
        if (keep_going)
            args.push_back("--keep-going");
        TempDir serial, parallel;
        write_batch(serial, broken);
        write_batch(parallel, broken);
        RunResult one = run_ostrel(serial, args, {kSerial});
        RunResult many = run_ostrel(parallel, args, {kParallel});
        EXPECT_EQ(many.output, one.output);
        EXPECT_EQ(many.status, 1);
        EXPECT_EQ(one.status, 1);
        EXPECT_EQ(snapshot(parallel), snapshot(serial));
        // What the serial run is: the songs before the broken one converted,
        // its older outputs past it untouched unless the run went on.
        EXPECT_EQ(to_hex(serial.read(output_name(99))), to_hex(convert_here(tune(30 + 99 % 60, 4)).image));
        EXPECT_EQ(serial.exists(output_name(101)), keep_going);
        EXPECT_EQ(to_hex(serial.read(output_name(150))),
                  to_hex(keep_going ? convert_here(tune(30 + 150 % 60, 3)).image : kOlder));
        EXPECT_NE(one.output.find("> s100.mid\nGee... It's not SMF!\n" +
                                  std::string(keep_going ? "> s101.mid\n" : "")),
                  std::string::npos);
    }
}

// The configuration's warnings wait in the log for the first song's first
// lines, whichever thread converts it.
TEST(ParallelBatch, TheConfigurationsWarningsStayWithTheFirstSong)
{
    const std::string config = "*program 1 0 1 0 0 0\n*drum 1 1 35 0 64 1 5 36 0 64\n";
    std::vector<RunResult> runs;
    std::vector<std::map<std::string, Bytes>> files;
    for (const std::string& jobs : {kSerial, kParallel}) {
        TempDir dir;
        dir.write_text("rzk.cfg", config);
        for (int k = 0; k < 20; ++k)
            dir.write(song_name(k), tune(40 + k, 1 + k % 3));
        runs.push_back(run_ostrel(dir, {"*.mid"}, {jobs}));
        files.push_back(snapshot(dir));
    }
    const std::string start = kBanner + "> s000.mid\nsomething wrong in def. file at prog:[0%]envelope\n";
    EXPECT_EQ(runs[0].output.substr(0, start.size()), start);
    EXPECT_EQ(runs[1].output, runs[0].output);
    EXPECT_EQ(runs[1].status, 0);
    EXPECT_EQ(files[1], files[0]);
}

// A song whose input an earlier song's output replaces reads what that
// output wrote, though the song was converted ahead from the older file.
TEST(ParallelBatch, AnInputReplacedByAnEarlierOutputIsReadAsReplaced)
{
    if (!programs_run_natively())
        GTEST_SKIP() << "symbolic links are made with POSIX calls";
    for (int round = 0; round < 5; ++round) {
        std::vector<RunResult> runs;
        for (const std::string& jobs : {kSerial, kParallel}) {
            TempDir dir;
            dir.write_text("rzk.cfg", kConfig);
            dir.write("a.mid", tune(60));
            dir.write("b.mid", tune(62));
            // Read as a song it fails otherwise than the .fm file that
            // replaces it (a header chunk of the wrong length).
            dir.write("a.fm", concat({ascii("MThd"), {0, 0, 0, 7}}));
            ASSERT_EQ(symlink("a.fm", dir.file("link.mid").c_str()), 0);
            runs.push_back(run_ostrel(dir, {"a.mid", "b.mid", "link.mid", "--keep-going"}, {jobs}));
        }
        EXPECT_NE(runs[0].output.find("> link.mid\nGee... It's not SMF!\n2 of 3"), std::string::npos);
        EXPECT_EQ(runs[1].output, runs[0].output);
    }
}

// Where no worker thread can be had (each needs its stack mapped), the batch
// is converted on the one thread there is, as a serial run converts it.
TEST(ParallelBatch, WithoutRoomForWorkersTheBatchIsConvertedInTurn)
{
    if (!memory_measured_natively())
        GTEST_SKIP() << "a sanitizer or a runner needs more address space than the limit leaves";
    std::vector<RunResult> runs;
    std::vector<std::map<std::string, Bytes>> files;
    for (const std::string& jobs : {kSerial, kParallel}) {
        TempDir dir;
        dir.write_text("rzk.cfg", kConfig);
        for (int k = 0; k < 6; ++k)
            dir.write(song_name(k), tune(40 + k, 1 + k % 3));
        StartOptions options;
        options.env = {jobs};
        // The serial run fits; a thread's stack of the usual 8 MiB does not.
        options.address_space_limit = 8LL << 20;
        runs.push_back(run_program(dir.path, OSTREL_BINARY, {"*.mid"}, options));
        files.push_back(snapshot(dir));
    }
    EXPECT_EQ(runs[0].status, 0);
    EXPECT_EQ(runs[1].status, 0);
    EXPECT_EQ(runs[1].output, runs[0].output);
    EXPECT_EQ(runs[1].error, "");
    EXPECT_EQ(files[1], files[0]);
}

// Interrupted while it prints a song's text, a parallel batch leaves the
// songs before it converted whole, nothing hidden, and the rest untouched.
TEST(ParallelBatch, AnInterruptLeavesTheEarlierOutputsWholeAndNothingHidden)
{
    if (!programs_run_natively())
        GTEST_SKIP() << "POSIX signals do not reach a program run through a runner";
    TempDir dir;
    write_batch(dir, chatty_song());
    const auto before = snapshot(dir);
    StartOptions options;
    options.env = {kParallel};
    Started run = start_program(dir.path, OSTREL_BINARY, {"*.mid"}, options);
    // The output of the song before the chatty one in place: the songs
    // after it are converted ahead, their outputs written but hidden.
    bool reached = false;
    for (int i = 0; i < 1000 && !reached; ++i) {
        reached = dir.exists(output_name(99));
        if (!reached)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(reached);
    kill(run.pid, SIGTERM);
    RunResult result = finish_program(run);
    EXPECT_EQ(result.signal, SIGTERM);
    const auto after = snapshot(dir);
    for (const auto& [name, bytes] : after)
        EXPECT_NE(name[0], '.') << name;
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        const std::string out = output_name(k);
        if (k < 100)
            EXPECT_EQ(to_hex(after.at(out)), to_hex(convert_here(tune(30 + k % 60, 1 + k % 4)).image));
        else if (before.count(out))
            EXPECT_EQ(to_hex(after.at(out)), to_hex(kOlder));
        else
            EXPECT_EQ(after.count(out), 0u);
    }
}
}
