/*
 * Checks how rzkdump treats the files it is given: what it refuses to overwrite, what it refuses
 * to read, and what it leaves behind when a run fails. The tests fill a TempDir, run the program
 * there and compare status, messages and the directory afterwards. Cases that depend on
 * permissions, links, device nodes, FIFOs or signals run only when programs_run_natively() holds.
 * Comparing one snapshot with a later one through changed shows that a refused run touched
 * nothing.
 */
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "fm_fixture.h"
#include "output/file_layout.h"
#include "rzk/midi_export.h"
#include "rzk/svg_export.h"

namespace {
Bytes other_fm()
{
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex("32 18 75 FF FF")}));
    return fm_image(f);
}

Bytes midi_song()
{
    TrackBuilder track;
    track.event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    return smf_file(0, 96, {track});
}

// The names whose bytes differ between two states of a directory, or that
// only one of them has.
std::vector<std::string> changed(const std::map<std::string, Bytes>& before, const std::map<std::string, Bytes>& after)
{
    // The first loop finds names that vanished or changed, the second only new ones, so no name is
    // listed twice. With before {a: 1, b: 2} and after {b: 3, c: 4} the result is a, b, c.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before)
        if (!after.count(name) || after.at(name) != bytes)
            names.push_back(name);
    for (const auto& entry : after)
        if (!before.count(entry.first))
            names.push_back(entry.first);
    return names;
}

// One refused run and the exact standard error it must give. The last two members have defaults
// and stand at the end so that plain rows can leave them out; a row that needs only posix_only has
// to write nullptr for locked first.
struct Refusal {
    const char* what;
    std::vector<std::string> args;
    std::string err;
    const char* locked = nullptr;   // a file without read permission during the run
    bool posix_only = false;        // permissions and links as a POSIX program sees them
};

TEST(RzkdumpFiles, RefusesBeforeTouchingAnything)
{
    TempDir dir;
    dir.write("d.fm", small_fm());
    dir.write("old.fm", other_fm());
    dir.write("demo.mid", midi_song());
    // A song behind a 128-byte prefix, which the converter reads as well.
    dir.write("prefixed.mid", concat({Bytes(128, 0x00), midi_song()}));
    dir.write("locked.mid", midi_song());
    ASSERT_EQ(symlink("d.fm", dir.file("link.mid").c_str()), 0);
    // target.out does not exist, so this link dangles. It lets a case reach one file, not yet
    // made, by two names that differ as text.
    ASSERT_EQ(symlink("target.out", dir.file("pointer.out").c_str()), 0);
    // sub has to exist for sub/../y.out to be a path that the system can follow.
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    const std::map<std::string, Bytes> before = snapshot(dir);

    // The messages about a file's contents name --force as the way past the refusal; those about
    // the input file and a shared output do not. Two cases pass --force to show that the input
    // stays protected even then.
    const std::vector<Refusal> cases = {
        {"a MIDI file", {"--midi", "demo.mid", "d.fm"},
         "rzkdump: demo.mid: is a Standard MIDI File; not replaced without --force; nothing written\n"},
        {"a MIDI file behind a prefix", {"--midi", "prefixed.mid", "d.fm"},
         "rzkdump: prefixed.mid: is a Standard MIDI File; not replaced without --force; nothing written\n"},
        {"an .fm file", {"--svg", "old.fm", "d.fm"},
         "rzkdump: old.fm: is an .fm file; not replaced without --force; nothing written\n"},
        {"a file that cannot be read", {"--midi", "locked.mid", "d.fm"},
         "rzkdump: locked.mid: cannot be read to tell what it is; not replaced without --force; nothing written\n",
         "locked.mid", true},
        {"the input as MIDI output", {"--midi", "d.fm", "d.fm"},
         "rzkdump: d.fm: the output is the input file; nothing written\n"},
        {"the input as SVG output, even with --force", {"--force", "--svg", "./d.fm", "d.fm"},
         "rzkdump: ./d.fm: the output is the input file; nothing written\n"},
        {"a link to the input", {"--force", "--midi", "link.mid", "d.fm"},
         "rzkdump: link.mid: the output is the input file; nothing written\n", nullptr, true},
        {"one file for both outputs", {"--midi", "new.out", "--svg", "new.out", "d.fm"},
         "rzkdump: new.out: the --svg output is also the --midi output; nothing written\n"},
        {"one new file by two names", {"--midi", "y.out", "--svg", "./y.out", "d.fm"},
         "rzkdump: ./y.out: the --svg output is also the --midi output; nothing written\n"},
        {"one new file by a longer way", {"--midi", "sub/../y.out", "--svg", "y.out", "d.fm"},
         "rzkdump: y.out: the --svg output is also the --midi output; nothing written\n"},
        {"one new file through a link", {"--midi", "target.out", "--svg", "pointer.out", "d.fm"},
         "rzkdump: pointer.out: the --svg output is also the --midi output; nothing written\n", nullptr, true},
        {"the second output refused, the first not written", {"--midi", "new.mid", "--svg", "demo.mid", "d.fm"},
         "rzkdump: demo.mid: is a Standard MIDI File; not replaced without --force; nothing written\n"},
    };
    for (const Refusal& c : cases) {
        if (c.posix_only && !programs_run_natively())
            continue;
        if (c.locked) {
            // Mode 0200 keeps write permission and takes away read permission, so that only the
            // look at the contents can fail.
            ASSERT_EQ(chmod(dir.file(c.locked).c_str(), 0200), 0);
        }
        RunResult r = run_rzkdump(dir, c.args);
        if (c.locked) {
            // Made readable again before snapshot collects the bytes of the files, which needs
            // read permission.
            ASSERT_EQ(chmod(dir.file(c.locked).c_str(), 0644), 0);
        }
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.output, "") << c.what;
        EXPECT_EQ(r.error, c.err) << c.what;
        EXPECT_EQ(changed(before, snapshot(dir)), std::vector<std::string>{}) << c.what;
    }
}

TEST(RzkdumpFiles, ForceReplacesMusicFilesWhole)
{
    TempDir dir;
    const Bytes fm = small_fm();
    dir.write("d.fm", fm);
    dir.write("demo.mid", midi_song());
    dir.write("old.fm", other_fm());
    dir.write("notes.svg", ascii("not music, replaced without asking\n"));
    RunResult r = run_rzkdump(dir, {"--force", "--midi", "demo.mid", "--svg", "old.fm", "d.fm"});
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(dir.read("demo.mid"), export_midi(fm));
    const std::string svg = export_svg(fm);
    EXPECT_EQ(dir.read("old.fm"), Bytes(svg.begin(), svg.end()));
    RunResult plain = run_rzkdump(dir, {"--svg", "notes.svg", "d.fm"});
    EXPECT_EQ(plain.status, 0) << plain.error;
    EXPECT_EQ(dir.read("notes.svg"), Bytes(svg.begin(), svg.end()));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"d.fm", "demo.mid", "notes.svg", "old.fm"}));
}

TEST(RzkdumpFiles, DevicesAreWrittenWhereTheyAreAndNeverRemoved)
{
    if (!programs_run_natively())
        GTEST_SKIP() << "device nodes do not reach a program run through a runner";
    TempDir dir;
    dir.write("d.fm", small_fm());
    // Nodes of our own: one that takes everything, one that is always full.
    if (mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(dir.file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here";
    RunResult taken = run_rzkdump(dir, {"--midi", "null", "d.fm"});
    EXPECT_EQ(taken.status, 0) << taken.error;
    // The MIDI write fails on the full device, and d.svg, asked for in the same run, must not be
    // there afterwards either; the listing at the end of the test checks that.
    RunResult full = run_rzkdump(dir, {"--midi", "full", "--svg", "d.svg", "d.fm"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.error, "rzkdump: full: write error\n");
    for (const char* node : {"null", "full"}) {
        struct stat info;
        // lstat looks at the name itself, so a link put in the node's place would not pass for the
        // device.
        ASSERT_EQ(lstat(dir.file(node).c_str(), &info), 0) << node;
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << node;
    }
    // Nothing of the failed run is left beside them.
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"d.fm", "full", "null"}));
}

TEST(RzkdumpFiles, ReadsOnlyOrdinaryFilesUpToTheLargestFmSize)
{
    TempDir dir;
    // One byte over the limit. Together with the file of exactly the limit below, this pins the
    // comparison from both sides.
    dir.write("big.fm", Bytes(fm_layout::kLargestFileSize + 1, 0xFF));
    RunResult big = run_rzkdump(dir, {"--check", "big.fm"});
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.error, "rzkdump: big.fm: larger than an .fm file can be (1114112 bytes); not read\n");
    // A file of the largest size is read (and found to be no .fm file).
    dir.write("largest.fm", Bytes(fm_layout::kLargestFileSize, 0x00));
    RunResult largest = run_rzkdump(dir, {"--check", "largest.fm"});
    EXPECT_EQ(largest.status, 1);
    // This message begins with the file name and not with "rzkdump:". It speaks of the magic,
    // which shows that the contents were examined.
    EXPECT_EQ(largest.error.rfind("largest.fm: magic is ", 0), 0u) << largest.error;

    // A directory opens on POSIX systems, and is refused once examined.
    if (programs_run_natively()) {
        RunResult directory = run_rzkdump(dir, {"."});
        EXPECT_EQ(directory.status, 1);
        EXPECT_EQ(directory.error, "rzkdump: .: not an ordinary file; not read\n");
    }
}

TEST(RzkdumpFiles, FifoAndDeviceInputsAreRefusedWithoutWaiting)
{
    if (!programs_run_natively())
        GTEST_SKIP() << "FIFOs and devices do not reach a program run through a runner";
    TempDir dir;
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would wait for
    // ever, while /dev/zero would never come to an end.
    ASSERT_EQ(mkfifo(dir.file("in.fm").c_str(), 0644), 0);
    const std::vector<std::vector<std::string>> runs = {
        {"in.fm"}, {"--check", "in.fm"}, {"--midi", "out.mid", "in.fm"}, {"/dev/zero"}};
    for (const auto& args : runs) {
        // The limit of 10 seconds keeps a program that does wait from holding up the tests.
        RunResult r = run_rzkdump(dir, args, {}, 10);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(r.error, "rzkdump: " + args.back() + ": not an ordinary file; not read\n");
    }
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"in.fm"}));
}

TEST(RzkdumpFiles, ListingIntoAClosedPipeEndsQuietly)
{
    if (!programs_run_natively())
        GTEST_SKIP() << "signals and devices do not reach a program run through a runner";
    // A listing of some megabytes: far more than a pipe holds.
    FmFixture f;
    // 0xB0 is a note of default length in a single byte, so each of the 100000 gives a line of its
    // own, while the file is only 102072 bytes long.
    f.channels.push_back(concat({preamble_hex(), Bytes(100000, 0xB0), from_hex("FF FF")}));
    TempDir dir;
    dir.write("long.fm", fm_image(f));
    StartOptions closed;
    closed.closed_output = true;
    Started run = start_program(dir.path, RZKDUMP_BINARY, {"long.fm"}, closed);
    RunResult r = finish_program(run, 20);
    EXPECT_FALSE(r.timed_out);
    // A write to a pipe without a reader raises SIGPIPE, which by default ends the process. No
    // signal and status 0 mean that the program finished by itself.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "");

    // As a user meets it, and against an output that is full rather than gone.
    const std::string listing = std::string("'") + RZKDUMP_BINARY + "' long.fm";
    // PIPESTATUS is a bash array, hence bash here and plain sh below. Its element 0 is the status
    // of rzkdump, where the pipeline itself would report that of head.
    RunResult head =
        run_program(dir.path, "/bin/bash", {"-c", listing + " | head -n 1; exit ${PIPESTATUS[0]}"}, {}, 20);
    EXPECT_EQ(head.status, 0);
    EXPECT_EQ(head.output, "file      long.fm (" + std::to_string(fm_image(f).size()) + " bytes)\n");
    EXPECT_EQ(head.error, "");
    RunResult full = run_program(dir.path, "/bin/sh", {"-c", listing + " > /dev/full"}, {}, 20);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.error, "rzkdump: standard output cannot be written\n");
}
}
