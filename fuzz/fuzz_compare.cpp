// rzkdump --compare on arbitrary songs: the input is a Standard MIDI File,
// converted in memory with examples/rzk.cfg, as it is (the sustain pedal
// ignored) and with the pedal applied; when a conversion ends with an image,
// the song is compared with it, with and without the configuration, and
// with the configuration that ignores or applies the pedal. The song is also
// compared with its own bytes taken as an .fm file. A file the comparison cannot read
// is a CompareError; anything else must come back as a report, never as a
// crash, a hang or a stray access. Each report is drawn on the piano roll of
// its .fm file, as rzkdump --svg --song draws it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "compare/compare.h"
#include "compare/compare_error.h"
#include "compare/roll_findings.h"
#include "config/config_reader.h"
#include "engine/convert_memory.h"
#include "example_configuration.h"
#include "rzk/svg_export.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

const Configuration& example_configuration()
{
    static const Configuration config = load_example_configuration();
    return config;
}

// The example with its "sustain" section set to apply the pedal.
const Configuration& pedal_configuration()
{
    static const Configuration config = [] {
        Configuration applied = example_configuration();
        applied.sustain = 1;
        return applied;
    }();
    return config;
}

Bytes convert_quietly(const Configuration& config, const Bytes& song)
{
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
    return image;
}

void compare_quietly(CompareInput input)
{
    try {
        const RollMarks marks = roll_marks(compare_song(input));
        export_svg(input.fm, VoiceMap(), &marks);
    } catch (const CompareError&) {
    } catch (const FmError&) {
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Configuration& config = example_configuration();
    const Configuration& pedal = pedal_configuration();
    const Bytes song(data, data + size);

    CompareInput input;
    input.song_path = "fuzz.mid";
    input.song = song;
    input.fm_path = "fuzz.fm";
    input.config_path = "rzk.cfg";
    for (const Configuration* converted_with : {&config, &pedal}) {
        input.fm = convert_quietly(*converted_with, song);
        if (input.fm.empty())
            continue;
        for (const Configuration* compared_with : {&config, &pedal, static_cast<const Configuration*>(nullptr)}) {
            input.config = compared_with;
            compare_quietly(input);
        }
    }
    input.fm = song;
    input.config = &config;
    compare_quietly(input);
    return 0;
}
