// rzkdump --config: the MIDI rendering with the programs and keys of the
// configuration the song was converted with.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <sys/stat.h>

#include "fm_fixture.h"

namespace {
// The program in force on a track at a time: its last program change at or
// before it, -1 when none.
int program_at(const SmfImage& smf, int track, std::uint32_t time)
{
    int program = -1;
    for (const TrackEvent& e : smf.events)
        if (e.track == track && e.time <= time && e.bytes.size() == 2 && (e.bytes[0] & 0xF0) == 0xC0)
            program = e.bytes[1];
    return program;
}

// Programs per MIDI channel of a file whose program changes all come first.
int channel_program(const SmfImage& smf, int channel)
{
    for (const TrackEvent& e : smf.events)
        if (e.bytes.size() == 2 && e.bytes[0] == (0xC0 | channel))
            return e.bytes[1];
    return 0;
}

using Melodic = std::tuple<int, int, std::uint32_t, std::uint32_t>;   // program, key, start, length
using Drum = std::tuple<int, std::uint32_t>;                          // key, start

TEST(FmPreviewConfig, DemoComesBackWithItsProgramsAndKeys)
{
    TempDir dir;
    dir.write("demo.mid", read_file_bytes(source_path("examples/demo.mid")));
    dir.write("rzk.cfg", read_file_bytes(source_path("examples/rzk.cfg")));
    ASSERT_EQ(run_ostrel(dir, {"demo.mid"}).status, 0);
    RunResult run = run_rzkdump(dir, {"--config", "rzk.cfg", "--midi", "preview.mid", "demo.fm"});
    ASSERT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.error, "rzkdump: configuration: rzk.cfg\n");

    // demo.mid has 480 ticks to the quarter note, the rendering 48.
    const SmfImage source = read_midi(read_file_bytes(source_path("examples/demo.mid")));
    std::vector<Melodic> melodic_in, melodic_out;
    std::vector<Drum> drums_in, drums_out;
    for (const SmfNote& n : source.notes) {
        if (n.channel == 9)
            drums_in.emplace_back(n.key, n.start / 10);
        else
            melodic_in.emplace_back(channel_program(source, n.channel), n.key, n.start / 10, n.length / 10);
    }
    const SmfImage preview = read_midi(dir.read("preview.mid"));
    for (const SmfNote& n : preview.notes) {
        const int program = program_at(preview, n.track, n.start);
        if (n.channel == 9) {
            EXPECT_EQ(program, 0);   // the standard kit, drum set 0
            drums_out.emplace_back(n.key, n.start);
        } else {
            melodic_out.emplace_back(program, n.key, n.start, n.length);
        }
    }
    for (auto* notes : {&melodic_in, &melodic_out})
        std::sort(notes->begin(), notes->end());
    for (auto* notes : {&drums_in, &drums_out})
        std::sort(notes->begin(), notes->end());
    ASSERT_FALSE(melodic_in.empty());
    ASSERT_FALSE(drums_in.empty());
    EXPECT_EQ(melodic_out, melodic_in);
    EXPECT_EQ(drums_out, drums_in);
}

TEST(FmPreviewConfig, MapsVoicesBackToProgramsAndKeys)
{
    const struct {
        const char* body;
        int channel, program, key;
    } cases[] = {
        // Piccolo (PCM 101, envelope 1) plays an octave down: note byte 48 is key 60.
        {"73 65 78 10 30 30 75 FF FF", 0, 72, 60},
        // PCM 60 and envelope 1 are violin and viola: the first row wins.
        {"73 3C 78 10 30 30 75 FF FF", 0, 40, 48},
        // No program selects PCM 5: program 0 and the note byte.
        {"73 05 78 10 30 30 75 FF FF", 0, 0, 48},
        // Bass Drum 1 (PCM 201, envelope 3, played on note 48).
        {"72 02 01 73 C9 FC 18 7F 00 7B 01 78 12 70 00 B0 75 FF FF", 9, 0, 36},
        // No drum row gives PCM 5: the key of the pitch group, 0x1A + 12.
        {"72 02 01 73 05 FC 1A 7F 00 7B 01 78 12 70 00 B0 75 FF FF", 9, 0, 38},
    };
    TempDir dir;
    dir.write("rzk.cfg", read_file_bytes(source_path("examples/rzk.cfg")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FmFixture f;
        f.channels.push_back(concat({preamble_hex(), from_hex(c.body)}));
        dir.write("song.fm", fm_image(f));
        RunResult run = run_rzkdump(dir, {"--force", "--config", "rzk.cfg", "--midi", "song.mid", "song.fm"});
        ASSERT_EQ(run.status, 0) << run.error;
        const SmfImage smf = read_midi(dir.read("song.mid"));
        ASSERT_EQ(smf.notes.size(), 1u);
        EXPECT_EQ(smf.notes[0].channel, c.channel);
        EXPECT_EQ(smf.notes[0].key, c.key);
        const Bytes change = {static_cast<std::uint8_t>(0xC0 | c.channel), static_cast<std::uint8_t>(c.program)};
        EXPECT_EQ(std::count(smf.events.begin(), smf.events.end(), TrackEvent{0, 0, change}), 1);
    }
}

TEST(FmPreviewConfig, ChannelsOfAPartOnOneProgramShareAMidiChannel)
{
    // Track 3 (index 1) with two chord voices of one program, then track 4
    // (index 2) on another; each starts with its voice selection.
    FmFixture f;
    f.channels.push_back(from_hex("FE 01 7F 01 E3 0A FD 04 4C 65 61 64 73 0A 78 11 30 30 75 FF FF"));
    f.channels.push_back(from_hex("FE 01 7F 01 E3 0A 73 0A 78 11 34 30 75 FF FF"));
    f.channels.push_back(from_hex("FE 02 7F 01 E3 0A 73 33 78 11 24 30 75 FF FF"));
    TempDir dir;
    dir.write("rzk.cfg", read_file_bytes(source_path("examples/rzk.cfg")));
    dir.write("song.fm", fm_image(f));
    RunResult run = run_rzkdump(dir, {"--config", "rzk.cfg", "--midi", "song.mid", "song.fm"});
    ASSERT_EQ(run.status, 0) << run.error;
    std::vector<std::pair<int, int>> channels;   // MIDI channel, key
    for (const SmfNote& n : read_midi(dir.read("song.mid")).notes)
        channels.emplace_back(n.channel, n.key);
    std::sort(channels.begin(), channels.end());
    EXPECT_EQ(channels, (std::vector<std::pair<int, int>>{{0, 0x30}, {0, 0x34}, {1, 0x24}}));
}

TEST(FmPreviewConfig, ConfigurationsThatCannotBeReadWriteNothing)
{
    const struct {
        const char* text;   // nullptr: no such file
        const char* err;
    } cases[] = {
        {nullptr, "rzkdump: missing.cfg: no such configuration file (looked for as typed, then along PATH)\n"},
        {"*drumset\n", "rzkdump: configuration: missing.cfg\nrzkdump: missing.cfg: error in rzk.cfg '*drumset'\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("song.fm", small_fm());
        if (c.text)
            dir.write_text("missing.cfg", c.text);
        RunResult run = run_rzkdump(dir, {"--config", "missing.cfg", "--midi", "song.mid", "song.fm"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.error, c.err);
        EXPECT_FALSE(dir.exists("song.mid"));
    }
}

TEST(FmPreviewConfig, ReportsTheWarningsOfTheConfigurationAndGoesOn)
{
    TempDir dir;
    dir.write("song.fm", small_fm());
    dir.write_text("odd.cfg", "*program 10 7 1 0 0 0\n");
    RunResult run = run_rzkdump(dir, {"--config", "odd.cfg", "--midi", "song.mid", "song.fm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error, "rzkdump: configuration: odd.cfg\n"
                         "rzkdump: odd.cfg: something wrong in def. file at prog:[0%]envelope\n");
    EXPECT_TRUE(dir.exists("song.mid"));
}

// Without --config the preview uses rzk.cfg where the converter would find
// it (here, then along PATH) and names it; --config none uses none.
TEST(FmPreviewConfig, FindsTheConfigurationAsTheConverterDoes)
{
    const Bytes cfg = read_file_bytes(source_path("examples/rzk.cfg"));
    TempDir reference;
    reference.write("demo.mid", read_file_bytes(source_path("examples/demo.mid")));
    reference.write("rzk.cfg", cfg);
    ASSERT_EQ(run_ostrel(reference, {"demo.mid"}).status, 0);
    ASSERT_EQ(run_rzkdump(reference, {"--config", "rzk.cfg", "--midi", "with.mid", "demo.fm"}).status, 0);
    ASSERT_EQ(run_rzkdump(reference, {"--config", "none", "--midi", "without.mid", "demo.fm"}).status, 0);
    ASSERT_NE(reference.read("with.mid"), reference.read("without.mid"));

    TempDir on_path;
    on_path.write("rzk.cfg", cfg);
    const struct {
        const char* what;
        bool here;                  // rzk.cfg in the current directory
        bool along_path;            // rzk.cfg in a directory of PATH
        std::vector<std::string> options;
        const char* used;           // the file named on standard error; nullptr: none
    } cases[] = {
        {"here", true, true, {}, "rzk.cfg"},
        {"along PATH", false, true, {}, "PATH"},
        {"nowhere", false, false, {}, nullptr},
        {"none asked for", true, true, {"--config", "none"}, nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("demo.fm", reference.read("demo.fm"));
        if (c.here)
            dir.write("rzk.cfg", cfg);
        StartOptions options;
        options.env = {"PATH=" + (c.along_path ? on_path.path + ":" : std::string()) + "/usr/bin:/bin"};
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--midi", "preview.mid", "demo.fm"});
        RunResult run = run_rzkdump(dir, args, options);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.error;
        // The Windows build, run through wine, joins a PATH directory and the
        // name with its own separator.
        const std::string along_path = on_path.path + (programs_run_natively() ? "/" : "\\") + "rzk.cfg";
        const std::string used = !c.used ? "" : std::string(c.used) == "PATH" ? along_path : c.used;
        EXPECT_EQ(run.error, c.used ? "rzkdump: configuration: " + used + "\n" : "") << c.what;
        EXPECT_EQ(dir.read("preview.mid"), reference.read(c.used ? "with.mid" : "without.mid")) << c.what;
    }
}

TEST(FmPreviewConfig, AConfigurationThatIsNoOrdinaryFileIsSaidSo)
{
    if (!programs_run_natively())
        GTEST_SKIP() << "FIFOs do not reach a program run through a runner";
    TempDir dir;
    dir.write("song.fm", small_fm());
    ASSERT_EQ(mkfifo(dir.file("pipe.cfg").c_str(), 0644), 0);
    for (const char* name : {"pipe.cfg", "."}) {
        RunResult run = run_rzkdump(dir, {"--config", name, "--midi", "song.mid", "song.fm"}, {}, 10);
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.error, "rzkdump: " + std::string(name) + ": not an ordinary file; not read\n");
        EXPECT_FALSE(dir.exists("song.mid"));
    }
}
}
