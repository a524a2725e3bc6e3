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

struct Totals {
    std::uint64_t out_bytes = 0;
    std::uint64_t out_hash = 14695981039346656037ull;  // FNV-1a over every image, to see that none changed
    int failed = 0;
};

// Kept out of line, so that callgrind can count it alone
// (--toggle-collect='*convert_every_song*').
[[gnu::noinline]] Totals convert_every_song(const Configuration& config,
                                            const std::vector<std::vector<std::uint8_t>>& songs, std::string& console)
{
    Totals t;
    for (const std::vector<std::uint8_t>& smf : songs) {
        try {
            const std::vector<std::uint8_t> image = convert_smf_bytes(config, ConversionSettings{}, smf);
            t.out_bytes += image.size();
            for (std::uint8_t b : image)
                t.out_hash = (t.out_hash ^ b) * 1099511628211ull;
        } catch (const FatalExit&) {
            ++t.failed;
        }
        discard_message_log();
        console.clear();
    }
    return t;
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
    const Totals t = convert_every_song(config, songs, console);
    set_console_capture(nullptr);
    std::printf("%d songs, %d failed, %llu bytes in, %llu bytes out, images %016llx\n", argc - 1, t.failed,
                static_cast<unsigned long long>(in_bytes), static_cast<unsigned long long>(t.out_bytes),
                static_cast<unsigned long long>(t.out_hash));
    return 0;
}
