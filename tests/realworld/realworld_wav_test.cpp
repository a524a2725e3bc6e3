// The real-world set previewed: every song converted with examples/rzk.cfg
// and rendered with --wav, several renderings at a time. The quick run
// renders a few songs; the whole set is in the slow tier (ctest label
// "slow").
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/run_program.h"
#include "realworld_songs.h"

namespace {
// Reads a little-endian 32-bit value. The top byte is widened to unsigned before its shift, since
// a byte of 0x80 or more shifted by 24 would not fit an int. The caller must make sure that at + 3
// lies inside b.
std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | std::uint32_t{b[at + 3]} << 24;
}

// One song's way through the test. The directory is held here so that it lasts from the conversion
// through the rendering to the check of song.wav.
struct Rendering {
    std::string name;
    std::unique_ptr<TempDir> dir;
    Started started;
    RunResult run;
};

// Converts each song and renders it, `at_once` renderings at a time; checks
// each WAV file and prints the set's figures.
void render_songs(const std::vector<std::string>& paths, const char* what)
{
    if (paths.empty())
        GTEST_SKIP() << "openttd-openmsx cannot be had (no Standard MIDI File in " REALWORLD_DIR
                        "): the real-world set is skipped";
#if !OSTREL_HAVE_FLUIDSYNTH
    GTEST_SKIP() << "rzkdump was built without libfluidsynth (Debian: libfluidsynth-dev): no WAV rendering";
#endif
    if (!is_regular_file(system_soundfont_path()))
        GTEST_SKIP() << "no General MIDI SoundFont at " << system_soundfont_path()
                     << " (Debian: fluid-soundfont-gm): no WAV rendering";
    std::vector<Rendering> renderings;
    for (const std::string& path : paths) {
        Rendering r;
        r.name = path.substr(path.find_last_of('/') + 1);
        r.dir = std::make_unique<TempDir>();
        r.dir->write(r.name, read_file_bytes(path));
        r.dir->write("rzk.cfg", read_file_bytes(source_path("examples/rzk.cfg")));
        // The conversions run one after another, before the clock starts, so they do not count in
        // the wall time. A failed one ends render_songs before anything is rendered.
        ASSERT_EQ(run_ostrel(*r.dir, {r.name}).status, 0) << r.name;
        renderings.push_back(std::move(r));
    }
    // Half the hardware threads, from 1 to 6: 4 threads give 2, 16 give 6. hardware_concurrency()
    // may return 0 when the number is unknown, and the lower bound keeps the batch loop advancing
    // then.
    const std::size_t at_once = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 6);
    const auto start = std::chrono::steady_clock::now();
    // The next batch starts after the whole batch before it has finished. 8 songs at 3 a time run
    // as 0-2, 3-5 and 6-7.
    for (std::size_t first = 0; first < renderings.size(); first += at_once) {
        const std::size_t end = std::min(renderings.size(), first + at_once);
        for (std::size_t i = first; i < end; ++i) {
            Rendering& r = renderings[i];
            const std::string fm = r.name.substr(0, r.name.find_last_of('.')) + ".fm";
            r.started = start_program(r.dir->path, RZKDUMP_BINARY, {"--config", "rzk.cfg", "--wav", "song.wav", fm});
        }
        for (std::size_t i = first; i < end; ++i)
            renderings[i].run = finish_program(renderings[i].started, 600);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    double audio = 0, least_gain = 0, most_gain = -100;
    int scaled = 0;
    // Groups: minutes, seconds, peak, gain and the optional note on scaling. regex_match must
    // cover the whole output, so an extra line fails the song too.
    const std::regex summary(R"(song\.wav: (\d+):(\d\d), peak ([-+]\d+\.\d) dBFS, gain ([-+]\d+\.\d) dB( \(scaled to peak at -1 dBFS\))?\n)");
    for (const Rendering& r : renderings) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(r.run.status, 0) << r.run.error;
        EXPECT_EQ(r.run.error, "rzkdump: configuration: rzk.cfg\n");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.run.output, m, summary)) << r.run.output;
        const double gain = std::stod(m[4]);
        least_gain = std::min(least_gain, gain);
        most_gain = std::max(most_gain, gain);
        scaled += m[5].matched;
        // The peak is printed to one decimal, so the slack lets -1.0 pass and still refuses -0.9.
        EXPECT_LE(std::stod(m[3]), -1.0 + 0.05);
        // A whole WAV file of 44.1 kHz 16-bit stereo samples whose sizes agree
        // with the file's, never at full scale, and longer than half a minute.
        const Bytes wav = r.dir->read("song.wav");
        // The header fields below are read without a bounds check, so a shorter file must stop the
        // test here.
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // This size counts what follows its own field, 8 bytes in; the one at 40 counts the
        // samples after the 44-byte header.
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(le32(wav, 24), 44100u);
        EXPECT_EQ(le32(wav, 40), wav.size() - 44);
        // Each sample goes through int16_t to regain its sign, then to int before abs, so that
        // -32768 counts as 32768 and fails the limit as well.
        int peak = 0;
        for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(wav[i] | wav[i + 1] << 8))));
        EXPECT_LT(peak, 32767);
        // Two channels of two bytes make 4 bytes a sample frame.
        const double seconds = (wav.size() - 44) / (44100.0 * 4);
        EXPECT_GT(seconds, 30.0);
        // The summary shows whole seconds, 2:05 being 125, hence the tolerance of one second.
        EXPECT_NEAR(seconds, std::stod(m[1]) * 60 + std::stod(m[2]), 1.0);
        audio += seconds;
    }
    rusage usage{};
    // For children, ru_maxrss is that of the largest one waited for, not a sum. Linux gives it in
    // kilobytes.
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("real-world set, --wav of %s: %.0f s of audio in %.1f s, %zu at a time; %d of %zu scaled, gains "
                "%+.1f to %+.1f dB; peak memory of a rendering %.0f MB\n",
                what, audio, wall, at_once, scaled, renderings.size(), least_gain, most_gain,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
}

TEST(RealWorldWav, AFewSongsRender)
{
    const std::vector<std::string> songs = realworld_songs();
    std::vector<std::string> few;
    // Steps evenly through the list: 10 songs give step 3 and songs 0, 3, 6 and 9. With fewer than
    // 3 songs the division gives 0, and the lower bound of 1 keeps the loop moving.
    for (std::size_t i = 0; i < songs.size(); i += std::max<std::size_t>(1, songs.size() / 3))
        few.push_back(songs[i]);
    render_songs(few, "a few songs");
}

TEST(RealWorldWav, EverySongRenders)
{
    render_songs(realworld_songs(), "every song");
}
}
