// Nothing the user has is lost: an output is written whole or not at all, an
// older file of its name stays until the new one is complete, and no file the
// converter did not make is touched, whatever stops the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "driver_fixture.h"

namespace {
const Bytes kOlder = ascii("an older output that must survive\n");

// A song whose conversion prints far more than a pipe holds (a track name of
// 150000 characters): with nobody reading its standard output the converter
// waits in the middle of the conversion, with its output open.
Bytes chatty_song()
{
    TrackBuilder t;
    t.meta_text(0, 0x03, "chatty");
    t.end();
    TrackBuilder u;
    u.meta_text(0, 0x03, std::string(150000, 'x'));
    u.event(0, {0x90, 0x40, 0x64});
    u.event(96, {0x80, 0x40, 0x40});
    u.end();
    return smf_file(1, 96, {t, u});
}

TempDir& prepared(TempDir& dir, const Bytes& song)
{
    dir.write_text("rzk.cfg", kConfig);
    dir.write("song.mid", song);
    return dir;
}

// The hidden file an unfinished output is written into.
bool has_hidden_file(const TempDir& dir)
{
    for (const std::string& name : dir.listing())
        if (name[0] == '.')
            return true;
    return false;
}

bool wait_for_hidden_file(const TempDir& dir)
{
    for (int i = 0; i < 1000; ++i) {
        if (has_hidden_file(dir))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Started start_ostrel(const TempDir& dir, const std::vector<std::string>& args, const StartOptions& options = {})
{
    return start_program(dir.path, OSTREL_BINARY, args, options);
}

#define SKIP_UNLESS_NATIVE()                                                       \
    if (!programs_run_natively())                                                  \
    GTEST_SKIP() << "POSIX signals, FIFOs and limits do not reach a program run through a runner"

TEST(OutputSafety, AClosedConsoleNeitherStopsNorFailsTheConversion)
{
    SKIP_UNLESS_NATIVE();
    for (const Bytes& song : {tune(60, 3), chatty_song()}) {
        TempDir dir;
        prepared(dir, song);
        dir.write("song.fm", kOlder);
        StartOptions closed;
        closed.closed_output = true;
        Started run = start_ostrel(dir, {"song.mid"}, closed);
        RunResult result = finish_program(run);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(to_hex(dir.read("song.fm")), to_hex(convert_here(song).image));
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"rzk.cfg", "song.fm", "song.mid"}));
    }
}

TEST(OutputSafety, AnInterruptRemovesTheUnfinishedOutputAndKeepsTheOlderOne)
{
    SKIP_UNLESS_NATIVE();
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        for (bool older : {true, false}) {
            TempDir dir;
            prepared(dir, chatty_song());
            if (older)
                dir.write("song.fm", kOlder);
            const auto before = snapshot(dir);
            Started run = start_ostrel(dir, {"song.mid"});
            ASSERT_TRUE(wait_for_hidden_file(dir));
            kill(run.pid, sig);
            RunResult result = finish_program(run);
            EXPECT_FALSE(result.timed_out);
            EXPECT_EQ(result.signal, sig);
            EXPECT_EQ(snapshot(dir), before);
        }
    }
}

// An interrupt ignored from the start (nohup) stays ignored: the conversion
// goes on and puts its output in place.
TEST(OutputSafety, AnIgnoredInterruptNeitherStopsNorUndoesTheConversion)
{
    SKIP_UNLESS_NATIVE();
    TempDir dir;
    prepared(dir, chatty_song());
    dir.write("song.fm", kOlder);
    StartOptions nohup;
    nohup.ignored_signals = {SIGHUP};
    Started run = start_ostrel(dir, {"song.mid"}, nohup);
    ASSERT_TRUE(wait_for_hidden_file(dir));
    kill(run.pid, SIGHUP);
    kill(run.pid, SIGHUP);
    RunResult result = finish_program(run);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(to_hex(dir.read("song.fm")), to_hex(convert_here(chatty_song()).image));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"rzk.cfg", "song.fm", "song.mid"}));
}

TEST(OutputSafety, AFileSizeLimitIsAWriteErrorAndKeepsTheOlderOutput)
{
    SKIP_UNLESS_NATIVE();
    TempDir dir;
    const Bytes song = tune(60);
    prepared(dir, song);
    dir.write("song.fm", kOlder);
    const auto before = snapshot(dir);
    StartOptions limited;
    limited.file_size_limit = 2048;
    Started run = start_ostrel(dir, {"song.mid"}, limited);
    RunResult result = finish_program(run);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.output, kBanner + convert_here(song).console + "ERROR! Unable to write song.fm\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(snapshot(dir), before);
}

TEST(OutputSafety, AFailedConversionLeavesAnOlderOutputAsItWas)
{
    const Bytes broken = ascii("no song in here");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"song.mid"},
                                                 std::vector<std::string>{"song.mid", "out.dat"}}) {
        TempDir dir;
        prepared(dir, broken);
        dir.write(args.size() == 1 ? "song.fm" : "out.dat", kOlder);
        const auto before = snapshot(dir);
        RunResult run = run_ostrel(dir, args);
        EXPECT_EQ(run.output, kBanner + "Gee... It's not SMF!\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(snapshot(dir), before);
    }
}

// A slow run and a quick one writing one output: the file is always one of
// the songs whole, and a run that fails takes nothing from one that succeeds.
TEST(OutputSafety, RunsOnOneOutputNeverSpliceOrDeleteEachOther)
{
    SKIP_UNLESS_NATIVE();
    TempDir dir;
    prepared(dir, chatty_song());
    dir.write("quick.mid", tune(72, 2));
    dir.write("broken.mid", ascii("no song in here"));
    Started slow = start_ostrel(dir, {"song.mid", "out.fm"});
    ASSERT_TRUE(wait_for_hidden_file(dir));

    RunResult quick = run_ostrel(dir, {"quick.mid", "out.fm"});
    EXPECT_EQ(quick.status, 0);
    EXPECT_EQ(to_hex(dir.read("out.fm")), to_hex(convert_here(tune(72, 2)).image));
    RunResult failing = run_ostrel(dir, {"broken.mid", "out.fm"});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(to_hex(dir.read("out.fm")), to_hex(convert_here(tune(72, 2)).image));

    RunResult result = finish_program(slow);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(to_hex(dir.read("out.fm")), to_hex(convert_here(chatty_song()).image));
    EXPECT_FALSE(has_hidden_file(dir));
}

TEST(OutputSafety, AFifoIsNeverWaitedFor)
{
    SKIP_UNLESS_NATIVE();
    const Bytes song = tune(60);
    struct Case {
        const char* fifo;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"song.mid", {"song.mid"}, "ERROR! Unable to open song.mid\n"},
        {"song.mid", {"song"}, "ERROR! Unable to open song\n"},
        {"out.fm", {"tune.mid", "out.fm"}, "ERROR! Unable tp open out.fm\n"},   // nobody reads it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        dir.write_text("rzk.cfg", kConfig);
        dir.write("tune.mid", song);
        ASSERT_EQ(mkfifo(dir.file(c.fifo).c_str(), 0644), 0);
        Started run = start_ostrel(dir, c.args);
        RunResult result = finish_program(run, 10);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.output, kBanner + c.message);
        EXPECT_EQ(result.status, 1);
    }

    // With a reader the FIFO gets the file's bytes, and stays a FIFO.
    TempDir dir;
    dir.write_text("rzk.cfg", kConfig);
    dir.write("tune.mid", song);
    ASSERT_EQ(mkfifo(dir.file("out.fm").c_str(), 0644), 0);
    int reader = open(dir.file("out.fm").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Started run = start_ostrel(dir, {"tune.mid", "out.fm"});
    RunResult result = finish_program(run, 10);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    Bytes written(65536);
    ssize_t got = read(reader, written.data(), written.size());
    close(reader);
    written.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(to_hex(written), to_hex(convert_here(song).image));
    struct stat info;
    ASSERT_EQ(lstat(dir.file("out.fm").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Every file the converter would read as a song is refused as an output, and
// so is one it cannot read to tell or may not write. (A song named as the
// second argument is a second song to convert, not an output.)
TEST(OutputSafety, SongsAndFilesThatCannotBeReadOrWrittenAreNotReplaced)
{
    const Bytes midi = tune(64);
    Bytes rmid = concat({ascii("RIFF"), {0, 0, 0, 0}, ascii("RMIDdata"), {0, 0, 0, 0}, midi});
    Bytes prefixed = concat({Bytes(128, 0x00), midi});
    struct Case {
        const char* label;
        Bytes existing;
        mode_t mode;
        bool named;   // the output given as second argument, out.fm; else song.fm
        std::string message;
        bool posix_only;   // Windows knows no file without read permission
    };
    const Case cases[] = {
        {"wrapped song", rmid, 0644, false, "ERROR! Output file song.fm is a MIDI file.\n", false},
        {"song behind a prefix", prefixed, 0644, false, "ERROR! Output file song.fm is a MIDI file.\n", false},
        {"read-only song", midi, 0444, false, "ERROR! Output file song.fm is a MIDI file.\n", false},
        {"unreadable song", midi, 0200, true, "ERROR! Unable tp open out.fm\n", true},
        {"unreadable song, output made from the input", midi, 0200, false, "ERROR! Unable to open song.fm\n", true},
        {"read-only file", kOlder, 0444, true, "ERROR! Unable tp open out.fm\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.posix_only && !programs_run_natively())
            continue;
        TempDir dir;
        prepared(dir, tune(60));
        const std::string target = c.named ? "out.fm" : "song.fm";
        dir.write(target, c.existing);
        ASSERT_EQ(chmod(dir.file(target).c_str(), c.mode), 0);
        RunResult run = run_ostrel(dir, c.named ? std::vector<std::string>{"song.mid", "out.fm"}
                                                : std::vector<std::string>{"song.mid"});
        ASSERT_EQ(chmod(dir.file(target).c_str(), 0644), 0);
        EXPECT_EQ(run.output, kBanner + c.message);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(to_hex(dir.read(target)), to_hex(c.existing));
        std::vector<std::string> left{"rzk.cfg", target, "song.mid"};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(dir.listing(), left);
    }
}

TEST(OutputSafety, AReplacedFileKeepsItsPermissionsAndLinksTheirTargets)
{
    SKIP_UNLESS_NATIVE();
    const Bytes song = tune(60);
    const Bytes image = convert_here(song).image;
    TempDir dir;
    prepared(dir, song);
    dir.write("song.fm", kOlder);
    ASSERT_EQ(chmod(dir.file("song.fm").c_str(), 0640), 0);
    dir.write("real.fm", kOlder);
    ASSERT_EQ(symlink("real.fm", dir.file("link.fm").c_str()), 0);

    EXPECT_EQ(run_ostrel(dir, {"song.mid"}).status, 0);
    EXPECT_EQ(run_ostrel(dir, {"song.mid", "link.fm"}).status, 0);
    // The longest name a file system takes still leaves room for the hidden one.
    const std::string longest = std::string(252, 'n') + ".fm";
    EXPECT_EQ(run_ostrel(dir, {"song.mid", longest}).status, 0);
    EXPECT_EQ(to_hex(dir.read(longest)), to_hex(image));

    struct stat info;
    ASSERT_EQ(stat(dir.file("song.fm").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(to_hex(dir.read("song.fm")), to_hex(image));
    ASSERT_EQ(lstat(dir.file("link.fm").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(to_hex(dir.read("real.fm")), to_hex(image));
    EXPECT_FALSE(has_hidden_file(dir));
}
}

namespace {
#define SKIP_UNLESS_ROOT()                                                                     \
    if (!programs_run_natively() || geteuid() != 0)                                            \
    GTEST_SKIP() << "needs root, to make files and links of another user (uid 65534) natively"

constexpr uid_t kOtherUser = 65534;

// The configuration just read, under whatever name, is never replaced by the
// output.
TEST(OutputSafety, TheConfigurationIsNeverTheOutputUnderAnyName)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"song.mid", "rzk.cfg"}, "ERROR! Output file rzk.cfg is the configuration file.\n"},
        {{"song.mid", "my.cfg", "//my.cfg"}, "ERROR! Output file my.cfg is the configuration file.\n"},
        {{"song.mid", "./my.cfg", "//my.cfg"}, "ERROR! Output file ./my.cfg is the configuration file.\n"},
        {{"song.mid", "cfg.hard", "//my.cfg"}, "ERROR! Output file cfg.hard is the configuration file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        prepared(dir, tune(60));
        dir.write_text("my.cfg", kConfig);
        ASSERT_EQ(link(dir.file("my.cfg").c_str(), dir.file("cfg.hard").c_str()), 0);
        const auto before = snapshot(dir);
        RunResult run = run_ostrel(dir, c.args);
        EXPECT_EQ(run.output, kBanner + c.message);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST(OutputSafety, AnEmptyOutputNameFailsBeforeTheConversion)
{
    TempDir dir;
    prepared(dir, tune(60));
    const auto before = snapshot(dir);
    RunResult run = run_ostrel(dir, {"song.mid", ""});
    EXPECT_EQ(run.output, kBanner + "ERROR! Unable tp open \n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(snapshot(dir), before);
}

// Every signal whose default action ends the program, not only the three a
// terminal sends.
TEST(OutputSafety, EveryTerminatingSignalRemovesTheUnfinishedOutput)
{
    SKIP_UNLESS_NATIVE();
    // The signals that dump core must leave no core file behind either.
    const rlimit no_core{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT, SIGSEGV, SIGBUS,
                    SIGSYS, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        prepared(dir, chatty_song());
        dir.write("song.fm", kOlder);
        const auto before = snapshot(dir);
        Started run = start_ostrel(dir, {"song.mid"});
        ASSERT_TRUE(wait_for_hidden_file(dir));
        kill(run.pid, sig);
        RunResult result = finish_program(run);
        EXPECT_FALSE(result.timed_out);
        // A sanitizer reports a SEGV or BUS as a fault of its own and ends the
        // program with its own status; the clean-up must have run all the same.
        if (!programs_have_sanitizers() || (sig != SIGSEGV && sig != SIGBUS)) {
            EXPECT_EQ(result.signal, sig);
        }
        EXPECT_EQ(snapshot(dir), before);
    }
}

// Set-user-ID, set-group-ID and sticky bits belong to the old file's owner;
// the file that replaces it keeps only the permission bits.
TEST(OutputSafety, NoSetIdOrStickyBitIsCarriedToTheReplacedFile)
{
    SKIP_UNLESS_NATIVE();
    const Bytes song = tune(60);
    for (mode_t mode : {04755, 06755, 02750, 01755}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        prepared(dir, song);
        dir.write("out.fm", kOlder);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(dir.file("out.fm").c_str(), kOtherUser, kOtherUser), 0);
        }
        ASSERT_EQ(chmod(dir.file("out.fm").c_str(), mode), 0);
        RunResult run = run_ostrel(dir, {"song.mid", "out.fm"});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(to_hex(dir.read("out.fm")), to_hex(convert_here(song).image));
        struct stat info;
        ASSERT_EQ(stat(dir.file("out.fm").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode & 0777);
    }
}

// A link in a sticky directory that everyone may write is followed only
// when it is the caller's or the directory owner's, whatever the system's
// own setting.
TEST(OutputSafety, AnotherUsersLinkInASharedDirectoryIsNotFollowed)
{
    SKIP_UNLESS_ROOT();
    const Bytes song = tune(60);
    struct Case {
        const char* label;
        uid_t directory_owner;
        uid_t link_owner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in root's directory", 0, kOtherUser, false},
        {"the caller's own link", kOtherUser, 0, true},
        {"the directory owner's link", kOtherUser, kOtherUser, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        make_directory(dir, "shared");
        dir.write("victim.dat", kOlder);
        prepared(dir, song);
        ASSERT_EQ(rename(dir.file("song.mid").c_str(), dir.file("shared/song.mid").c_str()), 0);
        ASSERT_EQ(rename(dir.file("rzk.cfg").c_str(), dir.file("shared/rzk.cfg").c_str()), 0);
        ASSERT_EQ(symlink("../victim.dat", dir.file("shared/song.fm").c_str()), 0);
        ASSERT_EQ(lchown(dir.file("shared/song.fm").c_str(), c.link_owner, c.link_owner), 0);
        ASSERT_EQ(chown(dir.file("shared").c_str(), c.directory_owner, c.directory_owner), 0);
        ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
        const auto before = snapshot(dir);
        RunResult run = run_program(dir.file("shared"), OSTREL_BINARY, {"song.mid"});
        if (c.followed) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(to_hex(dir.read("victim.dat")), to_hex(convert_here(song).image));
        } else {
            EXPECT_EQ(run.output, kBanner + "ERROR! Output file song.fm is another user's link in a shared directory.\n");
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(snapshot(dir), before);
        }
        struct stat info;
        ASSERT_EQ(lstat(dir.file("shared/song.fm").c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
}

// An older output is told apart from a song at once, however large: an .fm
// file by its magic (whatever its title holds), any other file by the first
// MiB, where a song's header chunk would be.
TEST(OutputSafety, AnOlderOutputOfAnySizeIsToldApartAtOnce)
{
    SKIP_UNLESS_NATIVE();
    const Bytes song = tune(60);
    const Bytes image = convert_here(song).image;
    Bytes titled = image;   // an .fm file whose title holds a song's header
    const Bytes header = header_chunk(1, 1, 96);
    std::copy(header.begin(), header.end(), titled.begin() + 1808);
    struct Case {
        const char* label;
        Bytes start;
        off_t size;        // made this large with a hole, when not 0
        off_t header_at;   // where a song's header is written into it, when not 0
    };
    const off_t big = off_t{1} << 32;
    const Case cases[] = {
        {"a 4 GiB file of nothing", {}, big, 0},
        {"a 4 GiB file with a song's header past its first MiB", {}, big, (off_t{1} << 20) + 1},
        {"an .fm file that holds a song's header", titled, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        prepared(dir, song);
        dir.write("out.fm", c.start);
        if (c.size > 0) {
            ASSERT_EQ(truncate(dir.file("out.fm").c_str(), c.size), 0);
        }
        if (c.header_at > 0) {
            int fd = open(dir.file("out.fm").c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(pwrite(fd, header.data(), header.size(), c.header_at), static_cast<ssize_t>(header.size()));
            close(fd);
        }
        const auto start = std::chrono::steady_clock::now();
        RunResult run = run_ostrel(dir, {"song.mid", "out.fm"});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_LT(seconds, 2.0);
        struct stat info;
        ASSERT_EQ(stat(dir.file("out.fm").c_str(), &info), 0);
        ASSERT_EQ(info.st_size, static_cast<off_t>(image.size()));   // not read whole when it is still the old one
        EXPECT_EQ(to_hex(dir.read("out.fm")), to_hex(image));
    }
}
}
