/*
 * Runs the program on single songs and checks which configuration and input it opens, where it
 * writes, and what it prints and leaves behind when it fails. Each case gets its own temporary
 * directory, filled by create. Expected text and images come mostly from convert_here with the
 * same song and settings, with the banner put before and a line feed after. To show which of
 * several candidates was used, configurations differ in their warnings and songs in their keys.
 * Failing runs are framed by two snapshots of the directory, which must be equal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <sys/stat.h>

#include "driver_fixture.h"

namespace {
using Files = std::vector<std::pair<std::string, Bytes>>;

// Names ending in '/' are made as directories, the others as files.
void create(const TempDir& dir, const Files& files)
{
    // Entries are made in the order given, so a directory has to be listed before the files in it.
    // The bytes of a directory entry are ignored.
    for (const auto& [name, bytes] : files) {
        if (name.back() == '/')
            make_directory(dir, name.substr(0, name.size() - 1));
        else
            dir.write(name, bytes);
    }
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Configurations told apart by the warning each leaves in the message log.
const std::string kConfigA = "*program 1 7 1 0 0 0\n";
// Row 0 has a valid envelope here and row 1 does not, so this one warns of row 1 where the other
// warns of row 0.
const std::string kConfigB = "*program 1 1 1 0 0 0 1 8 1 0 0 0\n";

TEST(Conversion, AFileWithOneEmptyTrackGivesTheBareHeader)
{
    TempDir dir;
    dir.write("song.mid", empty_song());
    dir.write_text("rzk.cfg", kConfig);
    RunResult run = run_ostrel(dir, {"song.mid"});
    // Written out in full instead of taken from convert_here, so that the wording itself is
    // tested.
    EXPECT_EQ(run.output, kBanner + "trk  1 [    4] \n\n0 Channels in FM File\n\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"rzk.cfg", "song.fm", "song.mid"}));
    EXPECT_EQ(to_hex(dir.read("song.fm")), to_hex(empty_header()));
}

TEST(Configuration, IsLookedUpAsTypedThenAlongPath)
{
    struct Case {
        const char* label;
        Files files;
        std::vector<std::string> args;
        std::string path;   // "$D" stands for the test directory
        std::string used;   // the configuration read
    };
    const Bytes a = ascii(kConfigA), b = ascii(kConfigB);
    // The name is tried as typed first, then its last component in each PATH entry from left to
    // right. With "//nodir/my.cfg" and PATH "$D/cfg" the first try fails and cfg/my.cfg is found.
    // Only a regular match ends the search: a directory called rzk.cfg is passed over and
    // c2/rzk.cfg is read.
    const Case cases[] = {
        {"on PATH", {{"cfg/", {}}, {"cfg/rzk.cfg", a}}, {"song"}, "$D/cfg", kConfigA},
        {"PATH entries in turn", {{"c1/", {}}, {"c2/", {}}, {"c1/rzk.cfg", a}, {"c2/rzk.cfg", b}}, {"song"},
         "/nonexistent:$D/c1:$D/c2", kConfigA},
        {"current directory before PATH", {{"c2/", {}}, {"rzk.cfg", a}, {"c2/rzk.cfg", b}}, {"song"}, "$D/c2", kConfigA},
        {"a directory does not count", {{"rzk.cfg/", {}}, {"c2/", {}}, {"c2/rzk.cfg", b}}, {"song"}, "$D/c2", kConfigB},
        {"//name in the current directory", {{"my.cfg", b}, {"rzk.cfg", a}}, {"song", "//my.cfg"}, "/nonexistent",
         kConfigB},
        {"-/name, with a directory as typed", {{"sub/", {}}, {"sub/my.cfg", b}}, {"song", "-/sub/my.cfg"},
         "/nonexistent", kConfigB},
        {"//name on PATH by its last component", {{"cfg/", {}}, {"cfg/my.cfg", b}}, {"song", "//nodir/my.cfg"},
         "$D/cfg", kConfigB},
        {"an empty PATH entry is the current directory", {{"my.cfg", a}}, {"song", "//nodir/my.cfg"},
         "/nonexistent::/nonexistent", kConfigA},
    };
    const Bytes song = empty_song();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        create(dir, c.files);
        dir.write("song.mid", song);
        // The directory's path is known only now, so "$D" is filled in for each case.
        RunResult run = run_ostrel(dir, c.args, {"PATH=" + replace_all(c.path, "$D", dir.path)});
        // The warning of the configuration that was read is part of the console text, so a wrong
        // choice fails here.
        EXPECT_EQ(run.output, kBanner + convert_here(song, {}, c.used).console + "\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(dir.exists("song.fm"));
    }
}

// No input exists either: the configuration is looked for first.
TEST(Configuration, NotFoundIsReportedWithTheNameAsTyped)
{
    struct Case {
        Files files;
        std::vector<std::string> args;
        std::string name;
    };
    const Bytes a = ascii(kConfigA);
    // Names with '*' or '?' are refused even though files with exactly those names exist. "//cfg/"
    // has nothing after its last '/', so cfg/rzk.cfg on PATH does not help, and "//" alone gives
    // an empty name, not the default one. The message repeats the name with its directory, without
    // the switch characters.
    const Case cases[] = {
        {{}, {"song"}, "rzk.cfg"},
        {{{"rzk.cfg/", {}}}, {"song"}, "rzk.cfg"},
        {{{"cfg/", {}}, {"cfg/my.cfg", a}}, {"song", "//nodir/none.cfg"}, "nodir/none.cfg"},
        {{{"*.cfg", a}}, {"song", "//*.cfg"}, "*.cfg"},
        {{{"r?.cfg", a}}, {"song", "//r?.cfg"}, "r?.cfg"},
        {{{"cfg/", {}}, {"cfg/rzk.cfg", a}}, {"song", "//cfg/"}, "cfg/"},
        {{{"rzk.cfg", a}}, {"song", "//"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        create(dir, c.files);
        const auto before = snapshot(dir);
        RunResult run = run_ostrel(dir, c.args, {"PATH=" + dir.file("cfg")});
        EXPECT_EQ(run.output, kBanner + "ERROR! Unable to open " + c.name + "\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(snapshot(dir), before);
    }
}

// The fatal errors of the file itself are printed from the message log; no
// output is created.
TEST(Configuration, FatalErrorsOfTheFileEndTheRun)
{
    struct Case {
        std::string config;
        std::string messages;
    };
    // The warning for row 0 comes before the fatal message, in the order of reading. In the second
    // case PCM 1 is accepted and 300 is outside 0 to 255.
    const Case cases[] = {
        {"*program 1 0 1 0 0 0\n*drumset\n", "something wrong in def. file at prog:[0%]envelope\n"
                                              "error in rzk.cfg '*drumset'\n"},
        {"*pcmfile 1 A.PCM 300 B.PCM\n", "error in rzk.cfg PCM number 300\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write_text("rzk.cfg", c.config);
        dir.write("song.mid", empty_song());
        const auto before = snapshot(dir);
        RunResult run = run_ostrel(dir, {"song"});
        // Nothing follows the messages: the line feed that closes a successful conversion is
        // missing here.
        EXPECT_EQ(run.output, kBanner + c.messages);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST(InputName, ExtensionsAreTriedInTurn)
{
    struct Case {
        std::vector<std::string> present;   // names ending in '/' are directories
        std::string used;
    };
    // The order is .mid, .std, .mff, whatever else is present, and a directory with a fitting name
    // does not stop the search.
    const Case cases[] = {
        {{"song.std"}, "song.std"},
        {{"song.mff", "song.std", "song.mid"}, "song.mid"},
        {{"song.mff", "song.std"}, "song.std"},
        {{"song.mff"}, "song.mff"},
        {{"song.mid/", "song.std"}, "song.std"},
        {{"song", "song.mff"}, "song.mff"},   // without a '.' the name itself is not tried
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        TempDir dir;
        dir.write_text("rzk.cfg", kConfig);
        Bytes used_bytes;
        for (std::size_t i = 0; i < c.present.size(); ++i) {
            // Each file gets its own key, 60 plus its index, so the image tells which one was
            // read. For {"song.mff", "song.std"} the expected image is that of key 61.
            Bytes bytes = tune(60 + static_cast<int>(i));
            create(dir, {{c.present[i], bytes}});
            if (c.present[i] == c.used)
                used_bytes = bytes;
        }
        Converted expected = convert_here(used_bytes);
        RunResult run = run_ostrel(dir, {"song"});
        EXPECT_EQ(run.output, kBanner + expected.console + "\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(to_hex(dir.read("song.fm")), to_hex(expected.image));
    }
}

TEST(OutputName, IsMadeFromTheInputNameOrGivenAsSecondArgument)
{
    struct Case {
        std::string input;   // written with the test tune
        std::vector<std::string> args;
        std::string output;
        ConversionSettings settings;
    };
    // Only the last extension is exchanged, so a.b.mid gives a.b.fm. A second argument is taken as
    // it stands: "out" gets no extension. It counts as an output name only if it does not start a
    // switch, and "/e50", "/E50" and "-e50" all set the first value to 50 and leave the others at
    // their defaults.
    const Case cases[] = {
        {"a.b.mid", {"a.b.mid"}, "a.b.fm", {}},
        {"song.mid", {"song.mid", "out.dat"}, "out.dat", {}},
        {"song.mid", {"song.mid", "out", "/e50"}, "out", {50, 110, 4, 0, 0}},
        {"song.mid", {"song.mid", "/E50"}, "song.fm", {50, 110, 4, 0, 0}},
        {"song.mid", {"song.mid", "-e50"}, "song.fm", {50, 110, 4, 0, 0}},
        {"song.std", {"song"}, "song.fm", {}},
        {"sub/song.mid", {"sub/song.mid"}, "sub/song.fm", {}},
        // A '.' in a directory is no extension: the extensions are tried and
        // the output goes beside the input.
        {"d.x/song.std", {"d.x/song"}, "d.x/song.fm", {}},
        {"d.x/song.mid", {"d.x/song.mid"}, "d.x/song.fm", {}},
        {"d.x/song.mid", {"./d.x/song"}, "d.x/song.fm", {}},
    };
    const Bytes song = tune(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        TempDir dir;
        dir.write_text("rzk.cfg", kConfig);
        // Makes one directory level, which is all that the inputs above need.
        if (c.input.find('/') != std::string::npos)
            make_directory(dir, c.input.substr(0, c.input.find('/')));
        dir.write(c.input, song);
        Converted expected = convert_here(song, c.settings);
        RunResult run = run_ostrel(dir, c.args);
        EXPECT_EQ(run.output, kBanner + expected.console + "\n");
        EXPECT_EQ(run.status, 0);
        std::vector<std::string> files = {"rzk.cfg", c.input, c.output};
        // listing() is compared as a sorted list, so the expected names need the same order.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(dir.listing(), files);
        EXPECT_EQ(to_hex(dir.read(c.output)), to_hex(expected.image));
    }
}

// An absolute name (one '/' at its start and another further on) is an
// output name, not a switch; the switches follow it.
TEST(OutputName, AnAbsoluteSecondArgumentIsTheOutput)
{
    // GTEST_SKIP returns from the test, so nothing below runs where the program is not native.
    if (!programs_run_natively())
        GTEST_SKIP() << "a '/' starts a switch on Windows";
    const Bytes song = tune(60);
    TempDir dir;
    dir.write_text("rzk.cfg", kConfig);
    dir.write("song.mid", song);
    make_directory(dir, "out");
    RunResult run = run_ostrel(dir, {"song.mid", dir.file("out/x.fm"), "/e50"});
    Converted expected = convert_here(song, {50, 110, 4, 0, 0});
    EXPECT_EQ(run.output, kBanner + expected.console + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"out/x.fm", "rzk.cfg", "song.mid"}));
    EXPECT_EQ(to_hex(dir.read("out/x.fm")), to_hex(expected.image));

    // A device is written where it is, and never removed.
    run = run_ostrel(dir, {"song.mid", "/dev/null"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"out/x.fm", "rzk.cfg", "song.mid"}));
    struct stat info;
    // An assertion, since info holds nothing usable when stat fails.
    ASSERT_EQ(stat("/dev/null", &info), 0);
    // Still a character device, so the run has neither deleted it nor put a regular file in its
    // place.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(OutputName, AnExistingFileThatIsNoMidiFileIsOverwritten)
{
    // "MTh" is one byte short of the "MThd" that begins a MIDI file, so a partial match must not
    // protect the old file.
    for (const std::string old : {"old output", "MTh"}) {
        TempDir dir;
        dir.write_text("rzk.cfg", kConfig);
        dir.write("song.mid", empty_song());
        dir.write_text("song.fm", old);
        RunResult run = run_ostrel(dir, {"song.mid"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(to_hex(dir.read("song.fm")), to_hex(empty_header()));
    }
}

// Every error of the driver ends the run with status 1 and leaves every file
// as it was; the configuration warnings still in the message log follow the
// driver's message.
TEST(DriverErrors, LeaveEveryFileUntouched)
{
    struct Case {
        Files files;
        std::vector<std::string> args;
        std::string message;
    };
    const Bytes midi = empty_song();
    const Bytes junk = ascii("no song");
    // "./song.mid" is caught as well, so the input is recognized as a file and not by its
    // spelling. "song.x" has a '.', so no extension is tried and song.x.mid is not found. In a
    // batch the "> name" line is already out when the error comes. Messages are compared exactly:
    // "Unable tp open" belongs to an output named as second argument and to a pattern without
    // matches, "Unable to open" to the other cases.
    const Case cases[] = {
        // A second argument that is a song is a second song to convert, so
        // only a file that is no song can be named as its own output.
        {{{"song.mid", junk}}, {"song.mid", "song.mid"}, "ERROR! Output file song.mid is the input file.\n"},
        {{{"song.mid", junk}}, {"song.mid", "./song.mid"}, "ERROR! Output file ./song.mid is the input file.\n"},
        {{{"song.mid", junk}}, {"song", "song.mid"}, "ERROR! Output file song.mid is the input file.\n"},
        {{{"song.fm", midi}}, {"song.fm"}, "ERROR! Output file song.fm is the input file.\n"},
        {{{"song.std", midi}, {"song.fm", midi}}, {"song"}, "ERROR! Output file song.fm is a MIDI file.\n"},
        {{{"x.fm", midi}}, {"*.fm"}, "> x.fm\nERROR! Output file x.fm is the input file.\n"},
        {{{"a.mid", midi}, {"a.fm", midi}}, {"*.mid"}, "> a.mid\nERROR! Output file a.fm is a MIDI file.\n"},
        {{{"song.mid", midi}}, {"song.mid", "nodir/out.fm"}, "ERROR! Unable tp open nodir/out.fm\n"},
        {{{"song.mid", midi}, {"song.fm/", {}}}, {"song.mid"}, "ERROR! Unable to open song.fm\n"},
        {{{"a.mid", midi}, {"a.fm/", {}}}, {"*.mid"}, "> a.mid\nERROR! Unable to open a.fm\n"},
        {{}, {"song"}, "ERROR! Unable to open song\n"},
        {{{"song.mid/", {}}}, {"song.mid"}, "ERROR! Unable to open song.mid\n"},
        {{{"song.x.mid", midi}}, {"song.x"}, "ERROR! Unable to open song.x\n"},
        {{}, {"*.mid"}, "ERROR! Unable tp open *.mid\n"},
        {{{".hidden.mid", midi}, {"dir.mid/", {}}, {"song.std", midi}}, {"*.mid"}, "ERROR! Unable tp open *.mid\n"},
        {{{"sub/", {}}}, {"sub/*.mid"}, "ERROR! Unable tp open sub/*.mid\n"},
    };
    // One warning from each kind of section: envelope 0 in program row 0 and envelope 5 in drum
    // key 1. Both must follow the driver's message.
    const std::string config = "*program 1 0 1 0 0 0\n*drum 1 1 35 0 64 1 5 36 0 64\n";
    const std::string warnings = "something wrong in def. file at prog:[0%]envelope\n"
                                 "something wrong in def. file at drum:[1%]envelope\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        dir.write_text("rzk.cfg", config);
        create(dir, c.files);
        const auto before = snapshot(dir);
        RunResult run = run_ostrel(dir, c.args);
        EXPECT_EQ(run.output, kBanner + c.message + warnings);
        EXPECT_EQ(run.status, 1);
        // Covers the existing outputs too: a song.fm that is a MIDI file must be kept as it was.
        EXPECT_EQ(snapshot(dir), before);
    }
}

// A configuration with more warnings than the message log holds: they are
// printed where a short list of them would be, after the driver's own lines.
TEST(DriverErrors, ManyConfigurationWarningsKeepTheirPlace)
{
    // 100 sections of 129 faulty rows give 12900 warnings.
    std::string config, warnings;
    for (int section = 0; section < 100; ++section) {
        config += "*program\n";
        for (int row = 0; row < 129; ++row) {
            config += "1 0 1 0 0 0\n";
            warnings += "something wrong in def. file at prog:[" + std::to_string(row) + "%]envelope\n";
        }
    }
    // Placed last, its *program section starts again at row 0 and replaces the faulty row there.
    // The song then converts as it would with kConfig alone, which the comparison with the quiet
    // run needs.
    config += kConfig;
    const Bytes format0 = smf_file(0, 480, {TrackBuilder().event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).end()});
    // The same file converted without warnings; they go after its first line.
    const std::string quiet = convert_here(format0).console;
    const std::string first_line = "This is FORMAT 0 file.\n";
    // The expected output below is cut at this length, so the test cannot go on if the first line
    // is a different one.
    ASSERT_EQ(quiet.substr(0, first_line.size()), first_line);
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string output;
        int status;
    };
    // The same block of warnings has two places: behind the error when the input is missing, and
    // inside the conversion's text when it is found.
    const Case cases[] = {
        {"input not found", {"missing"}, kBanner + "ERROR! Unable to open missing\n" + warnings, 1},
        {"format 0 song", {"song.mid"}, kBanner + first_line + warnings + quiet.substr(first_line.size()) + "\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        dir.write_text("rzk.cfg", config);
        dir.write("song.mid", format0);
        RunResult run = run_ostrel(dir, c.args);
        // Sizes first, then a bare comparison, so that a failure does not print thousands of
        // lines.
        EXPECT_EQ(run.output.size(), c.output.size());
        EXPECT_TRUE(run.output == c.output);
        EXPECT_EQ(run.status, c.status);
    }
}
}
