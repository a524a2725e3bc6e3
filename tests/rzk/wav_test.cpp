// rzkdump --wav: the rendering read back and measured. The renderings need
// the synthesizer library and a General MIDI SoundFont; without them the
// tests say so and are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>

#include "audio/wav_writer.h"
#include "fm_fixture.h"
#include "platform/platform.h"
#include "wav_reader.h"

namespace {
constexpr double kTicksPerBar = 192;
constexpr double kMaxReleaseSecondsForTest = 10.05;

// Seconds of one output tick at a tempo value: 3450 / value beats a minute,
// 48 ticks to the beat.
double tick_seconds(int tempo_value)
{
    return tempo_value * 60.0 / (3450.0 * 48.0);
}

struct TempoChange {
    double tick;
    int value;
};

double seconds_at(const std::vector<TempoChange>& map, double tick)
{
    double seconds = 0;
    for (std::size_t i = 0; i < map.size() && map[i].tick < tick; ++i) {
        const double end = i + 1 < map.size() ? std::min(map[i + 1].tick, tick) : tick;
        seconds += (end - map[i].tick) * tick_seconds(map[i].value);
    }
    return seconds;
}

class FmWav : public ::testing::Test {
protected:
    void SetUp() override
    {
#if !RZKDUMP_RENDERS_WAV
        GTEST_SKIP() << "the rzkdump under test was built without libfluidsynth (Debian: libfluidsynth-dev), or "
                        "by another build: no WAV rendering";
#endif
        if (!is_regular_file(system_soundfont_path()))
            GTEST_SKIP() << "no General MIDI SoundFont at " << system_soundfont_path()
                         << " (Debian: fluid-soundfont-gm): no WAV rendering";
    }

    WavImage render(const std::string& body)
    {
        return render_channels({concat({preamble_hex(), from_hex(body)})});
    }

    // Renders channels (whole streams) with more options; `run_` keeps what
    // the program printed.
    WavImage render_channels(const std::vector<Bytes>& channels, const std::vector<std::string>& options = {})
    {
        FmFixture f;
        f.channels = channels;
        dir_.write("song.fm", fm_image(f));
        std::vector<std::string> args = {"--wav", "song.wav"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("song.fm");
        run_ = run_rzkdump(dir_, args, {}, 300);
        EXPECT_EQ(run_.status, 0) << run_.error;
        EXPECT_EQ(run_.error, "");
        return read_wav(dir_.read("song.wav"));
    }

    TempDir dir_;
    RunResult run_;
};

// The largest sample, as a fraction of full scale.
double wav_peak(const WavImage& wav)
{
    int peak = 0;
    for (std::int16_t s : wav.samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak / 32767.0;
}

// Where a note's attack is: in the 1 ms steps of a window around `at`, the
// first whose mean level reaches a tenth of the loudest step of the window.
double onset_near(const WavImage& wav, double at, double window = 0.025)
{
    const std::size_t step = 44;
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, at - window) * wav.sample_rate) / step;
    const std::size_t last = static_cast<std::size_t>((at + window) * wav.sample_rate) / step;
    std::vector<double> level;
    for (std::size_t k = first; k <= last; ++k) {
        double sum = 0;
        for (std::size_t i = k * step * 2; i < (k + 1) * step * 2 && i < wav.samples.size(); ++i)
            sum += std::abs(static_cast<int>(wav.samples[i]));
        level.push_back(sum / (2 * step));
    }
    const double loudest = *std::max_element(level.begin(), level.end());
    std::size_t k = 0;
    while (level[k] < loudest / 10)
        ++k;
    return static_cast<double>((first + k) * step) / wav.sample_rate;
}

// A channel of its own part (a track index and a name), at full level: a
// whole note in each bar whose flag is set, a rest in the others.
Bytes part_channel(int track, const std::string& name, const std::vector<bool>& bars)
{
    Bytes b = {0xFE, static_cast<std::uint8_t>(track), 0xFD, static_cast<std::uint8_t>(name.size())};
    b.insert(b.end(), name.begin(), name.end());
    b = concat({b, from_hex("71 1D 00 6D 7F")});
    for (bool note : bars)
        b = concat({b, from_hex(note ? "30 C0" : "75 C0")});
    return concat({b, from_hex("FF FF")});
}

// Tempo 29, then 58 (half as fast) from bar 5 on. Bars 1, 2, 7 and 8 hold
// notes, bars 3 to 6 are a rest, bars 9 and 10 a closing rest.
const char kBars[] =
    "71 1D 00 6D 7F 30 30 30 30 30 30 30 30 32 C0 75 C0 75 C0 71 3A 00 75 C0 75 C0"
    " 34 30 34 30 34 30 34 30 35 C0 75 C0 75 C0 75 FF FF";
const std::vector<TempoChange> kBarsTempo = {{0, 29}, {4 * kTicksPerBar, 58}};

TEST_F(FmWav, WritesStereoSixteenBitAtTheSongsLength)
{
    const WavImage wav = render(kBars);
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sample_rate, 44100);
    EXPECT_EQ(wav.bits, 16);
    // The song ends in a rest, long enough for every note to have died away.
    const double length = seconds_at(kBarsTempo, 10 * kTicksPerBar);
    EXPECT_NEAR(wav.seconds(), length, 0.05);
}

TEST_F(FmWav, SoundsInEveryBarWithNotesAndIsQuietInTheRest)
{
    const WavImage wav = render(kBars);
    auto bar_rms = [&](int bar) {
        return wav_rms(wav, seconds_at(kBarsTempo, (bar - 1) * kTicksPerBar), seconds_at(kBarsTempo, bar * kTicksPerBar));
    };
    for (int bar : {1, 2, 7, 8})
        EXPECT_GT(bar_rms(bar), 300.0) << "bar " << bar;
    // The first bar of the rest still carries the release of the whole note.
    for (int bar : {4, 5, 6})
        EXPECT_LT(bar_rms(bar), 30.0) << "bar " << bar;
}

TEST_F(FmWav, EndsWithTheReleaseOfTheLastNote)
{
    const WavImage wav = render("71 1D 00 6D 7F 30 C0 FF FF");
    const double length = kTicksPerBar * tick_seconds(29);
    EXPECT_GT(wav.seconds(), length + 0.1);
    EXPECT_LT(wav.seconds(), length + 10.05);
    EXPECT_GT(wav_rms(wav, length, length + 0.1), 30.0);   // the note dies away after its end
    EXPECT_LT(wav_rms(wav, wav.seconds() - 0.01, wav.seconds()), 3.0);
}

TEST_F(FmWav, LouderLevelsAndHardLeftPanShowInTheSamples)
{
    const WavImage soft = render("71 1D 00 6D 50 30 C0 32 C0 75 C0 75 FF FF");
    const WavImage loud = render("71 1D 00 6D 7F 30 C0 32 C0 75 C0 75 FF FF");
    const double two_bars = 2 * kTicksPerBar * tick_seconds(29);
    EXPECT_GT(wav_rms(loud, 0, two_bars), 1.5 * wav_rms(soft, 0, two_bars));

    // The piano's samples are stereo, so a hard-left pan leaves some sound on
    // the right; the energy on the left is still more than twice that.
    const WavImage left = render("71 1D 00 6D 7F 70 F8 30 C0 32 C0 75 C0 75 FF FF");
    const double on_left = wav_rms(left, 0, two_bars, 0), on_right = wav_rms(left, 0, two_bars, 1);
    EXPECT_GT(on_left * on_left, 2 * on_right * on_right);
    EXPECT_LT(on_right, wav_rms(loud, 0, two_bars, 1));
}

// Tempo values 35 and 25 (98.6 and 138 beats a minute) alternate at every
// beat, 500 times; each beat starts with a short high note, whose sound
// rises within a few milliseconds. The synthesizer's own player drifted by
// seconds on such a file. The attack of the first note, struck at the very
// first sample, is the instrument's own: every other note is measured
// against it.
TEST_F(FmWav, NotesStartOnTheirTimesThroughFiveHundredTempoChanges)
{
    std::string body = "6D 7F";
    std::vector<TempoChange> map;
    for (int beat = 0; beat < 500; ++beat) {
        const int value = beat % 2 ? 25 : 35;
        body += beat % 2 ? " 71 19 00" : " 71 23 00";
        body += " 54 0C 75 24";
        map.push_back({48.0 * beat, value});
    }
    const WavImage wav = render(body + " FF FF");
    const double attack = onset_near(wav, 0);
    EXPECT_LT(attack, 0.005);
    double worst = 0;
    for (int beat = 1; beat < 500; ++beat) {
        const double at = seconds_at(map, 48.0 * beat);
        worst = std::max(worst, std::fabs(onset_near(wav, at) - attack - at));
    }
    EXPECT_LT(worst, 0.005);
    std::printf("500 tempo changes: attack %.1f ms, worst onset %.1f ms off\n", attack * 1000, worst * 1000);
    // The last beat ends the music: its note starts on time, and the file
    // holds the whole beat and the release after it.
    const double end = seconds_at(map, 48.0 * 500);
    EXPECT_GT(wav.seconds(), end);
    EXPECT_LT(wav.seconds(), end + kMaxReleaseSecondsForTest);
    EXPECT_LT(wav_rms(wav, end + 1.0, wav.seconds()), 30.0);
}

// The converter writes no level command for a level of 0: such a channel is
// silent until its first level command, as the driver plays it.
TEST_F(FmWav, AChannelWithoutALevelCommandIsSilent)
{
    const WavImage quiet = render("71 1D 00 30 C0 32 C0 FF FF");
    EXPECT_LT(wav_rms(quiet, 0, quiet.seconds()), 30.0);
    const WavImage after = render("71 1D 00 30 C0 6D 7F 32 C0 FF FF");
    const double bar = kTicksPerBar * tick_seconds(29);
    EXPECT_LT(wav_rms(after, 0, bar - 0.05), 30.0);
    EXPECT_GT(wav_rms(after, bar, 2 * bar), 300.0);
}

// Fifteen channels strike one key at full level, each on a MIDI channel of
// its own: left alone the render is scaled to peak at -1 dBFS and says so;
// by hand at +20 dB it clips and counts the samples it clipped.
TEST_F(FmWav, ALoudChordIsScaledToPeakBelowFullScaleUnlessTheGainIsGiven)
{
    std::vector<Bytes> chord;
    for (int c = 0; c < 15; ++c)
        chord.push_back(concat({preamble_hex(), from_hex("71 1D 00 6D 7F 30 C0 FF FF")}));
    const WavImage scaled = render_channels(chord);
    EXPECT_LT(wav_peak(scaled), 0.8913);   // -1 dBFS
    EXPECT_GT(wav_peak(scaled), 0.88);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run_.output, m, std::regex(R"(song\.wav: 0:0\d, peak -1\.0 dBFS, gain -(\d+\.\d) dB \(scaled to peak at -1 dBFS\)\n)")))
        << run_.output;
    EXPECT_GT(std::stod(m[1]), 0.0);

    const WavImage loud = render_channels(chord, {"--gain", "20"});
    ASSERT_TRUE(std::regex_match(run_.output, m, std::regex(R"(song\.wav: 0:0\d, peak \+\d+\.\d dBFS, gain \+20\.0 dB, (\d+) samples clipped\n)")))
        << run_.output;
    const long clipped = std::stol(m[1]);
    const long at_full_scale = std::count_if(loud.samples.begin(), loud.samples.end(),
                                             [](std::int16_t s) { return s == 32767 || s == -32768; });
    EXPECT_GT(clipped, 1000);
    EXPECT_GE(at_full_scale, clipped);
}

// As many channels as a file holds, 128, one track each: the synthesizer's
// own player took no more than 127 tracks and rendered silence. Each channel
// strikes its note after the one before.
TEST_F(FmWav, EveryOneOf128ChannelsSounds)
{
    std::vector<Bytes> channels;
    for (int c = 0; c < 128; ++c) {
        Bytes b = concat({preamble_hex(), from_hex("71 1D 00 6D 7F")});
        for (int r = 0; r < c; ++r)
            b = concat({b, from_hex("75 0C")});
        channels.push_back(concat({b, from_hex("30 0C FF FF")}));
    }
    const WavImage wav = render_channels(channels);
    const double step = 12 * tick_seconds(29);
    for (int c : {0, 64, 126, 127})
        EXPECT_GT(wav_rms(wav, c * step, (c + 1) * step), 300.0) << "channel " << c + 1;
}

// Three parts, each sounding in a bar of its own with silent bars between.
TEST_F(FmWav, PartsAndMuteChooseWhichChannelsSound)
{
    const std::vector<Bytes> parts = {part_channel(0, "Lead", {true, false, false, false, false, false}),
                                      part_channel(1, "Bass", {false, false, true, false, false, false}),
                                      part_channel(2, "Drums", {false, false, false, false, true, false})};
    const double bar = kTicksPerBar * tick_seconds(29);
    struct Case {
        std::vector<std::string> options;
        std::vector<bool> sounding;   // bars 1, 3 and 5
    };
    const Case cases[] = {
        {{}, {true, true, true}},
        {{"--parts", "2"}, {false, true, false}},
        {{"--parts", "track:2,1"}, {true, false, true}},
        {{"--mute", "part:Bass"}, {true, false, true}},
        {{"--parts", "1-2", "--mute", "part:Lead"}, {false, true, false}},
    };
    for (const Case& c : cases) {
        const WavImage wav = render_channels(parts, c.options);
        for (int i = 0; i < 3; ++i) {
            const double rms = wav_rms(wav, 2 * i * bar, (2 * i + 1) * bar);
            if (c.sounding[static_cast<std::size_t>(i)])
                EXPECT_GT(rms, 300.0) << c.options.size() << " options, bar " << 2 * i + 1;
            else
                EXPECT_LT(rms, 30.0) << c.options.size() << " options, bar " << 2 * i + 1;
        }
    }
}

TEST_F(FmWav, PartsChooseTheNotesOfTheMidiExportAndUnknownNamesAreListed)
{
    FmFixture f;
    f.channels = {part_channel(0, "Lead", {true, false}), part_channel(1, "Bass", {false, true})};
    dir_.write("song.fm", fm_image(f));
    RunResult run = run_rzkdump(dir_, {"--midi", "song.mid", "--parts", "part:Bass", "song.fm"});
    ASSERT_EQ(run.status, 0) << run.error;
    const SmfImage smf = read_midi(dir_.read("song.mid"));
    EXPECT_EQ(smf.tracks, 2);
    EXPECT_EQ(smf.notes, (std::vector<SmfNote>{{1, 1, 0x30, 127, 192, 192}}));

    for (const char* list : {"part:Piano", "3", "track:7", "1,,2"}) {
        run = run_rzkdump(dir_, {"--midi", "other.mid", "--wav", "song.wav", "--mute", list, "song.fm"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.error.rfind("rzkdump: song.fm: --mute: no channel is \"", 0), 0u) << run.error;
        EXPECT_NE(run.error.find("; name channels 1 to 2, track:0, track:1, part:Lead, part:Bass\n"),
                  std::string::npos)
            << run.error;
        EXPECT_FALSE(dir_.exists("other.mid"));
        EXPECT_FALSE(dir_.exists("song.wav"));
    }
}

// Music longer than a WAV file may hold, and an output in a missing
// directory, are refused at once: nothing is rendered.
TEST_F(FmWav, RefusesTooLongMusicAndAMissingDirectoryBeforeRendering)
{
    // At the slowest tempo a MIDI file holds (16.8 s a quarter note), 330
    // bars of rest last about 6.2 hours.
    std::string body = "71 FF FF 6D 7F";
    for (int bar = 0; bar < 330; ++bar)
        body += " 75 C0";
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex(body + " 30 30 FF FF")}));
    dir_.write("long.fm", fm_image(f));
    dir_.write("song.fm", small_fm());
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--wav", "long.wav", "long.fm"},
         "rzkdump: long.fm: the music lasts 6:09:22, longer than the 6 hours a WAV rendering may last\n"},
        {{"--wav", "missing/song.wav", "song.fm"}, "rzkdump: missing/song.wav: cannot be created\n"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        RunResult run = run_rzkdump(dir_, c.args);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.error, c.error);
        EXPECT_LT(took.count(), 5.0);
    }
    EXPECT_EQ(dir_.listing(), (std::vector<std::string>{"long.fm", "song.fm"}));
}

// A SoundFont the library cannot load is reported in rzkdump's own words,
// the library's log kept off standard error; one larger than any General
// MIDI SoundFont is not read at all; a memory limit below the SoundFont's
// size is reported as such.
TEST_F(FmWav, ReportsABadOrHugeSoundFontAndExhaustedMemoryInItsOwnWords)
{
    dir_.write("song.fm", small_fm());
    dir_.write("bad.sf2", from_hex("52 49 46 46 10 00 00 00 73 66 62 6B 4C 49 53 54 00 00"));
    RunResult run = run_rzkdump(dir_, {"--wav", "song.wav", "--soundfont", "bad.sf2", "song.fm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error.rfind("rzkdump: bad.sf2: not a SoundFont the synthesizer can load", 0), 0u) << run.error;
    EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;

    dir_.write("huge.sf2", Bytes());
    std::filesystem::resize_file(dir_.file("huge.sf2"), (std::uintmax_t{1} << 30) + 1);
    run = run_rzkdump(dir_, {"--wav", "song.wav", "--soundfont", "huge.sf2", "song.fm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "rzkdump: huge.sf2: larger than a SoundFont may be (1024 MB); not read\n");

    // A sanitizer needs more address space than the limit leaves.
    const auto soundfont_size = std::filesystem::file_size(system_soundfont_path());
    if (soundfont_size > 100u << 20 && memory_measured_natively()) {
        StartOptions tight;
        tight.address_space_limit = 150ll << 20;
        run = run_rzkdump(dir_, {"--wav", "song.wav", "song.fm"}, tight);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.error, "rzkdump: out of memory\n");
    }
    EXPECT_FALSE(dir_.exists("song.wav"));
}

// The samples go into the file as they are rendered: a write that fails
// half-way ends the run, and nothing of the file is left.
TEST_F(FmWav, AWriteErrorHalfWayLeavesNothing)
{
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex("71 1D 00 6D 7F 30 C0 32 C0 FF FF")}));
    dir_.write("song.fm", fm_image(f));
    StartOptions small;
    small.file_size_limit = 100000;
    RunResult run = run_rzkdump(dir_, {"--wav", "song.wav", "song.fm"}, small);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "rzkdump: song.wav: write error\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(dir_.listing(), std::vector<std::string>{"song.fm"});
}

TEST_F(FmWav, RefusesAMissingSoundFontBeforeWritingAnything)
{
    dir_.write("song.fm", small_fm());
    RunResult run = run_rzkdump(dir_, {"--wav", "song.wav", "--soundfont", "none.sf2", "song.fm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "rzkdump: none.sf2: no such SoundFont file\n");
    EXPECT_FALSE(dir_.exists("song.wav"));
}

TEST(FmWavWriter, WritesTheHeaderAndLittleEndianFramesCountingTheClipped)
{
    std::string wav = wav_header(3);
    const float left[] = {1.0f / 32767, 0x1234 / 32767.0f, 0.75f};
    const float right[] = {-2.0f / 32767, -1.0f, -0.75f};
    // At gain 2 the last frame passes full scale on both sides.
    EXPECT_EQ(append_wav_samples(wav, left, right, 2, 1.0f), 0u);
    EXPECT_EQ(append_wav_samples(wav, left + 2, right + 2, 1, 2.0f), 2u);
    EXPECT_EQ(Bytes(wav.begin(), wav.end()),
              from_hex("52 49 46 46 30 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 02 00"
                       " 44 AC 00 00 10 B1 02 00 04 00 10 00 64 61 74 61 0C 00 00 00"
                       " 01 00 FE FF 34 12 01 80 FF 7F 00 80"));
}
}
