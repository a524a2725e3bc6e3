// rzkdump --compare as a user runs it: the same report as the library makes,
// the exit statuses, the configuration looked up as the converter looks it
// up, and the errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "compare/report_json.h"
#include "compare/report_text.h"
#include "compare_fixture.h"
#include "config/config_reader.h"
#include "support/run_program.h"

namespace {
// What one run left behind. The status stays -1 unless the process exited of its own accord, so a
// run ended by a signal matches none of the statuses the tests expect.
struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs the program through the shell with `dir` as its working directory, so the tests can name
// files without a path. Each argument is put in single quotes, which keeps spaces and bytes above
// 0x7F as they are; an argument must therefore hold no single quote itself.
Outcome rzkdump(const TempDir& dir, const std::vector<std::string>& args, const std::string& path = "")
{
    // The PATH assignment comes after the && and so holds for rzkdump alone, not for the cd. An
    // empty `path` leaves the inherited PATH in place.
    std::string command = "cd '" + dir.path + "' && ";
    if (!path.empty())
        command += "PATH='" + path + "' ";
    command += "'" RZKDUMP_BINARY "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    // popen hands back one stream only, so the errors go to a file in `dir`, overwritten by each
    // run, and are read once the process has ended.
    command += " 2>.stderr";
    Outcome run;
    std::FILE* pipe = popen(command.c_str(), "r");
    char chunk[4096];
    std::size_t got;
    // Reads to the end of the output before pclose: a child still writing into a closed pipe would
    // be stopped by a signal instead of exiting with its own status.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        run.out.append(chunk, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes err = dir.read(".stderr");
    run.err.assign(err.begin(), err.end());
    return run;
}

// The demo song converted, with the configuration it was converted with.
struct Demo {
    // Members are initialized in this order, before the constructor's body runs, so the body can
    // write `smf` and `cfg` into `dir` and then fetch the image that the converter left there.
    TempDir dir;
    Bytes smf = read_file_bytes(source_path("examples/demo.mid"));
    Bytes cfg = read_file_bytes(source_path("examples/rzk.cfg"));
    Bytes fm;
    Demo()
    {
        dir.write("demo.mid", smf);
        dir.write("rzk.cfg", cfg);
        EXPECT_EQ(run_ostrel(dir, {"demo.mid"}).status, 0);
        fm = dir.read("demo.fm");
    }
    // The report with the configuration found at `config_path`, or with
    // none when it is empty.
    ComparisonReport in_memory(const std::string& config_path) const
    {
        // The settings come from `cfg` whatever `config_path` says; the path only supplies the
        // name given to the comparison. `input` points at this local, which lives until
        // compare_song has returned.
        Configuration config;
        read_configuration(config, cfg);
        CompareInput input{"demo.mid", smf, "demo.fm", fm, config_path, config_path.empty() ? nullptr : &config};
        return compare_song(input);
    }
};

// Both spellings of the option are covered: "--config rzk.cfg" in the text run and
// "--config=rzk.cfg" in the JSON run.
TEST(CompareCommand, PrintsTheLibrarysReport)
{
    Demo demo;
    const ComparisonReport report = demo.in_memory("rzk.cfg");
    Outcome text = rzkdump(demo.dir, {"--compare", "demo.mid", "demo.fm", "--config", "rzk.cfg"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, report_text(report));
    EXPECT_EQ(text.err, "");
    Outcome json = rzkdump(demo.dir, {"--compare", "--json", "demo.mid", "demo.fm", "--config=rzk.cfg"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, report_json(report));
}

TEST(CompareCommand, LooksTheConfigurationUpAlongPath)
{
    Demo demo;
    TempDir elsewhere;
    elsewhere.write("rzk.cfg", demo.cfg);
    // With the copy beside the song gone, only the one along PATH can be found, and the expected
    // report names it by its full path.
    std::remove(demo.dir.file("rzk.cfg").c_str());
    Outcome run = rzkdump(demo.dir, {"--compare", "demo.mid", "demo.fm", "--config", "rzk.cfg"}, elsewhere.path + ":/usr/bin:/bin");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, report_text(demo.in_memory(elsewhere.file("rzk.cfg"))));

    // Without --config, rzk.cfg is found the same way; --config none reads none.
    Outcome found = rzkdump(demo.dir, {"--compare", "demo.mid", "demo.fm"}, elsewhere.path + ":/usr/bin:/bin");
    EXPECT_EQ(found.out, report_text(demo.in_memory(elsewhere.file("rzk.cfg"))));
    // Now both places hold a copy. The one in the working directory has to win, which shows in the
    // report as the bare name rzk.cfg.
    demo.dir.write("rzk.cfg", demo.cfg);
    Outcome here = rzkdump(demo.dir, {"--compare", "demo.mid", "demo.fm"}, elsewhere.path + ":/usr/bin:/bin");
    EXPECT_EQ(here.out, report_text(demo.in_memory("rzk.cfg")));
    Outcome none = rzkdump(demo.dir, {"--compare", "demo.mid", "demo.fm", "--config", "none"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err, "");
    EXPECT_EQ(none.out, report_text(demo.in_memory("")));
    // Keeps the comparison above meaningful: if a report without a configuration read the same as
    // one with it, "none" could be ignored unnoticed.
    EXPECT_NE(none.out, here.out);

    Outcome missing = rzkdump(demo.dir, {"--compare", "demo.mid", "demo.fm", "--config", "none.cfg"}, "/usr/bin:/bin");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "rzkdump: none.cfg: no such configuration file (looked for as typed, then along PATH)\n");
}

// A configuration of 256 MiB (sparse, NUL bytes) is read a window at a
// time, as the converter reads it, never held whole.
TEST(CompareCommand, ReadsTheConfigurationAsAStream)
{
    if (!memory_measured_natively())
        GTEST_SKIP() << "a sanitizer or a runner adds memory of its own";
    Demo demo;
    // Seeking to the last byte and writing just that one gives the file its full length of
    // 268435456 bytes while hardly any of it takes up disk space. The temporary stream closes at
    // the end of this statement, before the program opens the file.
    std::ofstream(demo.dir.file("big.cfg"), std::ios::binary).seekp((256 << 20) - 1).put('\0');
    Outcome run = rzkdump(demo.dir, {"--compare", "demo.mid", "demo.fm", "--config", "big.cfg"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Song: demo.mid", 0), 0u) << run.out;
    // The limit of 64 MiB is a quarter of the file's size, so a program that held the file whole
    // would go past it.
    EXPECT_LT(peak_child_rss_kb(), 64 * 1024);
}

// The two songs differ only in how long the note is held, 96 ticks or 1. The short note is
// reported missing after conversion, yet the status is 3 only when --strict is given too; the
// short note without --strict and the long note with it both end with 0.
TEST(CompareCommand, StrictEndsWithThreeOnlyWhenNotesOrTheConfigurationDiffer)
{
    TempDir dir;
    TrackBuilder clean = named_track("Piano");
    clean.event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    TrackBuilder cut = named_track("Piano");
    cut.event(0, {0x90, 60, 100}).event(1, {0x80, 60, 0}).end();
    const Bytes clean_song = song_of({clean}), cut_song = song_of({cut});
    dir.write("clean.mid", clean_song);
    dir.write("clean.fm", convert_song(clean_song));
    dir.write("cut.mid", cut_song);
    dir.write("cut.fm", convert_song(cut_song));
    EXPECT_EQ(rzkdump(dir, {"--compare", "clean.mid", "clean.fm", "--strict"}).status, 0);
    EXPECT_EQ(rzkdump(dir, {"--compare", "cut.mid", "cut.fm"}).status, 0);
    Outcome strict = rzkdump(dir, {"--compare", "cut.mid", "cut.fm", "--strict"});
    EXPECT_EQ(strict.status, 3);
    EXPECT_NE(strict.out.find("Summary: 1 missing,"), std::string::npos) << strict.out;
}

// Any number but 0 applies the pedal, in the converter and in the comparison
// alike, however large: none is reduced to 16 bits first.
TEST(CompareCommand, EveryNumberButZeroAppliesThePedalInBothPrograms)
{
    TempDir dir;
    TrackBuilder piano = named_track("Piano");
    // The key goes up at tick 96 but the pedal stays down until 96 + 192 = 288, so the note's
    // length depends on whether the pedal is applied.
    piano.event(0, {0xB0, 64, 127}).event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0});
    piano.event(192, {0xB0, 64, 0}).end(96);
    dir.write("song.mid", song_of({piano}));
    const Bytes cfg = read_file_bytes(source_path("examples/rzk.cfg"));
    // Each call overwrites rzk.cfg and song.fm, so a comparison run afterwards sees the
    // configuration and image of the latest value. The added line starts with a newline in case
    // the demo configuration does not end in one.
    auto converted_with = [&](const std::string& value) {
        dir.write("rzk.cfg", concat({cfg, ascii("\n*sustain " + value + "\n")}));
        EXPECT_EQ(run_ostrel(dir, {"song.mid"}).status, 0) << value;
        return dir.read("song.fm");
    };
    const Bytes ignored = converted_with("0");
    const Bytes applied = converted_with("1");
    // If the pedal made no difference to the image, the checks below would prove nothing, so the
    // test stops here.
    ASSERT_NE(to_hex(ignored), to_hex(applied));
    // The low 16 bits of each value are zero, so cutting it to 16 bits would turn it into 0 and
    // switch the pedal off. 4294967296 is 2 to the 32nd and would become 0 in 32 bits as well.
    for (const char* value : {"65536", "2147483648", "4294967296", "-65536"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(to_hex(converted_with(value)), to_hex(applied));
        Outcome run = rzkdump(dir, {"--compare", "song.mid", "song.fm", "--config", "rzk.cfg"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Configuration: rzk.cfg (the sustain pedal applied)\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\nUnexplained: none\n"), std::string::npos) << run.out;
    }
}

TEST(CompareCommand, ErrorsAreClear)
{
    Demo demo;
    demo.dir.write("text.fm", ascii("not a song at all"));
    // One byte more than 3 << 20 = 3145728, the limit named in the expected message. The content
    // is all zeros, so the message also shows that the size is reported rather than the lack of a
    // header.
    demo.dir.write("huge.mid", Bytes((3u << 20) + 1, 0));
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{"--compare", "nothing.mid", "demo.fm"}, 1, "rzkdump: nothing.mid: no such file\n"},
        {{"--compare", "demo.mid", "nothing.fm"}, 1, "rzkdump: nothing.fm: no such file\n"},
        {{"--compare", "text.fm", "demo.fm"}, 1, "rzkdump: text.fm: not a Standard MIDI File (no MThd header chunk)\n"},
        {{"--compare", "demo.fm", "demo.mid"}, 1,
         "rzkdump: demo.fm is an .fm file; give the Standard MIDI File it was converted from\n"},
        {{"--compare", "demo.mid", "demo.mid"}, 1,
         "rzkdump: demo.mid is a Standard MIDI File; convert it with ostrel first\n"},
        {{"--compare", "demo.mid", "text.fm"}, 1, "rzkdump: text.fm: not an .fm file (it does not begin with RZKM)\n"},
        {{"--compare", "demo.mid", "."}, 1, "rzkdump: .: not an ordinary file; not read\n"},
        {{"--compare", "huge.mid", "demo.fm"}, 1, "rzkdump: huge.mid: larger than 3145728 bytes; not read\n"},
        {{"--compare", "demo.mid"}, 2, "rzkdump: --compare takes a MIDI file and an .fm file\nTry 'rzkdump --help'.\n"},
        {{"--compare", "demo.mid", "demo.fm", "--svg", "x.svg"}, 2,
         "rzkdump: unknown option '--svg' with --compare\nTry 'rzkdump --help'.\n"},
    };
    // Status 1 stands for a file that cannot be used, 2 for a wrong command line, which also
    // points to --help. In both cases standard output has to stay empty.
    for (const auto& c : cases) {
        Outcome run = rzkdump(demo.dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// Names in UTF-8 come out of --json as their characters; bytes that are no
// UTF-8 as U+FFFD, with the bytes in hex beside them. Read back by Python's
// own JSON parser.
TEST(CompareCommand, JsonNamesSurviveAParse)
{
    if (std::system("python3 -c '' 2>/dev/null") != 0)
        GTEST_SKIP() << "no python3 to parse the document with";
    TempDir dir;
    TrackBuilder cafe = named_track("Caf\xC3\xA9");
    cafe.event(0, {0xC0, 0}).event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    // Here 0xE9 stands alone, without the continuation bytes UTF-8 requires after it, so each of
    // the two becomes U+FFFD in the JSON.
    TrackBuilder latin = named_track("\xE9t\xE9");
    latin.event(0, {0xC0, 0}).event(0, {0x90, 62, 100}).event(96, {0x80, 62, 0}).end();
    const Bytes smf = song_of({cafe, latin});
    // The first literal is split because "d" is a hex digit: unsplit, the escape \xA9 would run on
    // into "die".
    const std::string song = "Gymnop\xC3\xA9" "die.mid", image = "b\xE9.fm";
    dir.write(song, smf);
    dir.write(image, convert_song(smf));
    const Outcome run = rzkdump(dir, {"--compare", "--json", song, image});
    ASSERT_EQ(run.status, 0) << run.err;
    dir.write_text("report.json", run.out);
    // Each string as the hex of its UTF-8 encoding, so the locale plays no part.
    const std::string script =
        "import json,sys\n"
        "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "h = lambda s: s.encode('utf-8').hex()\n"
        "print(h(d['song']['file']), d['song'].get('path_bytes'))\n"
        "print(h(d['output']['file']), d['output'].get('path_bytes'))\n"
        "for r in d['room']:\n"
        "    if r['what'] == 'slots': print(h(r['track_name']), r.get('name_bytes'))\n";
    dir.write_text("read.py", script);
    std::FILE* pipe = popen(("python3 '" + dir.file("read.py") + "' '" + dir.file("report.json") + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char chunk[512];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, got);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out, "47796d6e6f70c3a96469652e6d6964 None\n"
                   "62efbfbd2e666d 62e92e666d\n"
                   "536f6e67 None\n"
                   "436166c3a9 None\n"
                   "efbfbd74efbfbd e974e9\n");
}
}

namespace {
// Resumes one character after each hit, so overlapping matches count separately: "aa" occurs twice
// in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

TEST(SvgAgainstSong, DrawsTheComparisonsFindingsOrSaysWhyNot)
{
    TempDir dir;
    TrackBuilder cut = named_track("Piano");
    // The first note lasts one tick. The second starts at 1 + 95 = 96 and lasts 96 ticks, so just
    // one of the two is expected as a ghost.
    cut.event(0, {0x90, 60, 100}).event(1, {0x80, 60, 0}).event(95, {0x90, 64, 100}).event(96, {0x80, 64, 0}).end();
    const Bytes song = song_of({cut});
    dir.write("cut.mid", song);
    dir.write("cut.fm", convert_song(song));
    Outcome run = rzkdump(dir, {"--svg", "roll.svg", "cut.fm", "--song", "cut.mid"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Bytes svg_bytes = dir.read("roll.svg");
    const std::string svg(svg_bytes.begin(), svg_bytes.end());
    EXPECT_EQ(occurrences(svg, "class=\"ghost\""), 1u);
    EXPECT_NE(svg.find("against cut.mid"), std::string::npos);
    // The same image drawn without a song has nothing to be compared with, and so must show no
    // ghost.
    EXPECT_EQ(rzkdump(dir, {"--svg", "plain.svg", "cut.fm"}).status, 0);
    const Bytes plain = dir.read("plain.svg");
    EXPECT_EQ(occurrences(std::string(plain.begin(), plain.end()), "class=\"ghost\""), 0u);

    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{"--svg", "x.svg", "cut.fm", "--song", "nothing.mid"}, 1, "rzkdump: nothing.mid: no such file\n"},
        {{"--svg", "x.svg", "cut.fm", "--song", "cut.fm"}, 1,
         "rzkdump: cut.fm is an .fm file; give the Standard MIDI File it was converted from\n"},
        {{"--svg", "cut.mid", "cut.fm", "--song", "cut.mid"}, 1,
         "rzkdump: cut.mid: the output is the input file; nothing written\n"},
        {{"--midi", "x.mid", "cut.fm", "--song", "cut.mid"}, 2, "rzkdump: --song goes with --svg\nTry 'rzkdump --help'.\n"},
        {{"--svg", "x.svg", "cut.fm", "--config", "rzk.cfg"}, 2,
         "rzkdump: --config goes with --midi, --wav, --song or --compare\nTry 'rzkdump --help'.\n"},
        {{"--compare", "cut.mid", "cut.fm", "--song", "cut.mid"}, 2,
         "rzkdump: unknown option '--song' with --compare\nTry 'rzkdump --help'.\n"},
    };
    for (const auto& c : cases) {
        Outcome bad = rzkdump(dir, c.args);
        EXPECT_EQ(bad.status, c.status) << c.err;
        EXPECT_EQ(bad.err, c.err);
        // A refused run must not leave a drawing behind, whether the command line or an input file
        // was at fault.
        EXPECT_FALSE(dir.exists("x.svg")) << c.err;
    }
}
}
