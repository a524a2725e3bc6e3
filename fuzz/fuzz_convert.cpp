// The whole conversion of arbitrary bytes as an input file, with the example
// configuration and the default switches. A fatal error is an ordinary end
// here: the converter must reach it, or a finished image, without crashing,
// hanging or touching memory it does not own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"
#include "engine/convert_memory.h"
#include "example_configuration.h"

namespace {

constexpr std::size_t kHeaderSize = 2063;
constexpr std::size_t kLargestImage = 1048576 + 58000;   // last channel start + one stream

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Configuration config = load_example_configuration();
    std::string console;
    set_console_capture(&console);
    try {
        std::vector<std::uint8_t> image =
            convert_smf_bytes(config, ConversionSettings{}, std::vector<std::uint8_t>(data, data + size));
        // A finished conversion always has the whole header and stays within
        // what the channel address table can reach.
        if (image.size() < kHeaderSize || image.size() > kLargestImage || image[0] != 'R' || image[1] != 'Z' ||
            image[2] != 'K' || image[3] != 'M')
            std::abort();
    } catch (const FatalExit&) {
    }
    discard_message_log();
    set_console_capture(nullptr);
    return 0;
}
