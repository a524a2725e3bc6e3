// Converts every song named on the command line once, in memory, with the
// example configuration: the program that callgrind counts to give the
// instructions a conversion costs per song.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"
#include "engine/convert_memory.h"

namespace {

std::vector<std::uint8_t> read_bytes(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Kept out of line, so that callgrind can count it alone
// (--toggle-collect='*convert_every_song*'); the images are hashed after it,
// so that the count is the conversion's alone.
[[gnu::noinline]] std::vector<std::vector<std::uint8_t>> convert_every_song(
    const Configuration& config, const std::vector<std::vector<std::uint8_t>>& songs, std::string& console)
{
    std::vector<std::vector<std::uint8_t>> images;
    images.reserve(songs.size());
    for (const std::vector<std::uint8_t>& smf : songs) {
        try {
            images.push_back(convert_smf_bytes(config, ConversionSettings{}, smf));
        } catch (const FatalExit&) {
            images.emplace_back();
        }
        discard_message_log();
        console.clear();
    }
    return images;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string console;
    set_console_capture(&console);
    Configuration config;
    read_configuration(config, read_bytes(OSTREL_SOURCE_DIR "/examples/rzk.cfg"));
    discard_message_log();
    std::uint64_t in_bytes = 0;
    std::vector<std::vector<std::uint8_t>> songs;
    for (int i = 1; i < argc; ++i) {
        songs.push_back(read_bytes(argv[i]));
        in_bytes += songs.back().size();
    }
    const std::vector<std::vector<std::uint8_t>> images = convert_every_song(config, songs, console);
    set_console_capture(nullptr);
    int failed = 0;
    std::uint64_t out_bytes = 0;
    std::uint64_t out_hash = 14695981039346656037ull;  // FNV-1a over every image, to see that none changed
    for (const std::vector<std::uint8_t>& image : images) {
        failed += image.empty() ? 1 : 0;
        out_bytes += image.size();
        for (std::uint8_t b : image)
            out_hash = (out_hash ^ b) * 1099511628211ull;
    }
    std::printf("%d songs, %d failed, %llu bytes in, %llu bytes out, images %016llx\n", argc - 1, failed,
                static_cast<unsigned long long>(in_bytes), static_cast<unsigned long long>(out_bytes),
                static_cast<unsigned long long>(out_hash));
    return 0;
}
