// rzkdump --wav: the rendering read back and measured. The renderings need
// the synthesizer library and a General MIDI SoundFont; without them the
// tests say so and are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "audio/wav_writer.h"
#include "fm_fixture.h"
#include "platform/platform.h"
#include "wav_reader.h"

namespace {
constexpr double kTicksPerBar = 192;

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
        FmFixture f;
        f.channels.push_back(concat({preamble_hex(), from_hex(body)}));
        dir_.write("song.fm", fm_image(f));
        RunResult run = run_rzkdump(dir_, {"--wav", "song.wav", "song.fm"});
        EXPECT_EQ(run.status, 0) << run.error;
        EXPECT_EQ(run.error, "");
        return read_wav(dir_.read("song.wav"));
    }

    TempDir dir_;
};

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
