// rzkdump --compare on arbitrary songs: the input is a Standard MIDI File,
// converted in memory with examples/rzk.cfg; when the conversion ends with
// an image, the song is compared with it, with and without the
// configuration and with the pedal flag both ways. The song is also compared
// with its own bytes taken as an .fm file. A file the comparison cannot read
// is a CompareError; anything else must come back as a report, never as a
// crash, a hang or a stray access.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "compare/compare.h"
#include "compare/compare_error.h"
#include "config/config_reader.h"
#include "engine/convert_memory.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

const Configuration& example_configuration()
{
    static const Configuration config = [] {
        std::ifstream file(OSTREL_FUZZ_CONFIG, std::ios::binary);
        Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (bytes.empty())
            std::abort();   // the example configuration must be there
        Configuration read;
        std::string console;
        set_console_capture(&console);
        read_configuration(read, bytes);
        discard_message_log();
        set_console_capture(nullptr);
        return read;
    }();
    return config;
}

void compare_quietly(CompareInput input)
{
    try {
        compare_song(input);
    } catch (const CompareError&) {
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Configuration& config = example_configuration();
    const Bytes song(data, data + size);
    Bytes image;
    std::string console;
    set_console_capture(&console);
    try {
        image = convert_smf_bytes(config, ConversionSettings{}, song);
    } catch (const FatalExit&) {
        image.clear();
    }
    discard_message_log();
    set_console_capture(nullptr);

    CompareInput input;
    input.song_path = "fuzz.mid";
    input.song = song;
    input.fm_path = "fuzz.fm";
    input.config_path = "rzk.cfg";
    if (!image.empty()) {
        input.fm = image;
        input.config = &config;
        compare_quietly(input);
        input.pedal_applied = true;
        compare_quietly(input);
        input.config = nullptr;
        input.pedal_applied = false;
        compare_quietly(input);
    }
    input.fm = song;
    input.config = &config;
    compare_quietly(input);
    return 0;
}
