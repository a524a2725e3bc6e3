// rzkdump --wav on an hour of music: written as it is rendered, in memory
// that does not grow with the music. A slow test (ctest label "slow").
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <vector>

#include "fm_fixture.h"
#include "platform/platform.h"

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(FmWavLong, AnHourOfMusicIsWrittenWithinTheMemoryBound)
{
#if !RZKDUMP_RENDERS_WAV
    GTEST_SKIP() << "the rzkdump under test renders no WAV files";
#endif
    const std::string soundfont = system_soundfont_path();
    if (!is_regular_file(soundfont))
        GTEST_SKIP() << "no General MIDI SoundFont at " << soundfont << " (Debian: fluid-soundfont-gm)";
    // 60 x 30 bars of a whole note at tempo 29 (2.017 s a bar): 60.5 minutes.
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex("71 1D 00 6D 7F 60 3C 60 1E 30 C0 61 61 FF FF")}));
    TempDir dir;
    dir.write("hour.fm", fm_image(f));
    RunResult run = run_rzkdump(dir, {"--wav", "hour.wav", "hour.fm"}, {}, 900);
    ASSERT_EQ(run.status, 0) << run.error;
    const double music = 1800 * 192 * 29 * 60.0 / (3450.0 * 48.0);
    EXPECT_EQ(run.output.rfind("hour.wav: 1:00:", 0), 0u) << run.output;

    // The header's sizes agree with the file and with the music; read
    // here without the samples, which are 600 MB.
    const auto bytes = std::filesystem::file_size(dir.file("hour.wav"));
    std::ifstream file(dir.file("hour.wav"), std::ios::binary);
    unsigned char header[44] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    auto le32 = [&](int at) {
        return std::uint64_t{header[at]} | std::uint64_t{header[at + 1]} << 8 | std::uint64_t{header[at + 2]} << 16 |
               std::uint64_t{header[at + 3]} << 24;
    };
    EXPECT_EQ(le32(4), bytes - 8);
    EXPECT_EQ(le32(40), bytes - 44);
    const double seconds = static_cast<double>(bytes - 44) / (44100.0 * 4);
    EXPECT_GT(seconds, music);
    EXPECT_LT(seconds, music + 10.05);
    // The last bar sounds: the samples of its last two seconds.
    const std::size_t frames = 2 * 44100;
    std::vector<std::int16_t> tail(2 * frames);
    file.seekg(static_cast<std::streamoff>(44 + (static_cast<std::uint64_t>(music * 44100) - frames) * 4));
    file.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size() * 2));
    ASSERT_TRUE(file);
    double sum = 0;
    for (std::int16_t v : tail)
        sum += static_cast<double>(v) * v;
    EXPECT_GT(std::sqrt(sum / static_cast<double>(tail.size())), 300.0);

    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const double peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const double soundfont_mb = static_cast<double>(std::filesystem::file_size(soundfont)) / (1024.0 * 1024.0);
    std::printf("an hour of music: peak %.0f MB with a SoundFont of %.0f MB, %.0f MB written\n", peak_mb,
                soundfont_mb, static_cast<double>(bytes) / (1024.0 * 1024.0));
    if (!kSanitized) {
        EXPECT_LT(peak_mb, 64.0 + soundfont_mb);
    }
}
}
