// The conversion of arbitrary bytes read as the program reads an input file:
// through the platform layer's file and the reader's small window, which
// reads only where the conversion looks. It must give exactly what the
// conversion of the same bytes in memory gives: the same image, the same
// console text, the same fatal end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"
#include "driver/input_source.h"
#include "engine/convert_memory.h"
#include "example_configuration.h"
#include "platform/platform.h"
#include "smf/smf_reader.h"

namespace {

std::string input_path()
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_convert_file." + std::to_string(getpid()) + ".mid";
}

struct Outcome {
    std::vector<std::uint8_t> image;
    std::string console;
    bool fatal = false;
};

template <typename Convert>
Outcome run(Convert convert)
{
    Outcome outcome;
    set_console_capture(&outcome.console);
    try {
        outcome.image = convert();
    } catch (const FatalExit&) {
        outcome.fatal = true;
    }
    discard_message_log();
    set_console_capture(nullptr);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Configuration config = load_example_configuration();
    static const std::string path = input_path();

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        std::abort();

    const std::vector<std::uint8_t> bytes(data, data + size);
    const Outcome in_memory = run([&] { return convert_smf_bytes(config, ConversionSettings{}, bytes); });
    const Outcome from_file = run([&] {
        std::shared_ptr<const InputFile> file = open_input_file(path);
        if (!file)
            std::abort();
        SmfReader input;
        reader_use_file(input, std::move(file));
        return convert_smf(config, ConversionSettings{}, std::move(input));
    });
    std::remove(path.c_str());

    if (from_file.fatal != in_memory.fatal || from_file.console != in_memory.console ||
        from_file.image != in_memory.image) {
        std::fprintf(stderr, "the file reader and the bytes in memory disagree (fatal %d/%d, console %zu/%zu bytes, "
                             "image %zu/%zu bytes)\n",
                     from_file.fatal, in_memory.fatal, from_file.console.size(), in_memory.console.size(),
                     from_file.image.size(), in_memory.image.size());
        std::abort();
    }
    return 0;
}
