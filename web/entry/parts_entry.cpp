// Beside rzkdump's own main in the page's module: the part of each channel
// of an .fm file, for the preview's mute and solo.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "inputs.h"
#include "platform/whole_output.h"
#include "rzk/fm_image.h"
#include "rzk/parts.h"
#include "rzk/song.h"

namespace {
// One line per channel: its part (counted from 0) and the part's name; the
// first track's name is the song's title.
std::string channel_part_lines(const FmBytes& fm)
{
    const FmSong song = load_song(fm);
    std::string lines;
    for (const ChannelPart& part : channel_parts(song.plays)) {
        std::string name = part.name ? *part.name : std::string();
        if (name.empty() && part.part == 0 && song.header.has_title)
            name = song.header.title;
        lines += std::to_string(part.part) + "\t" + name + "\n";
    }
    return lines;
}
}

extern "C" {
// The lines of the .fm file FM into the file PARTS. 0 when it was written,
// else 1 after saying why on standard error.
EMSCRIPTEN_KEEPALIVE int web_parts(const char* fm_path, const char* parts_path)
{
    FmBytes fm;
    if (!read_fm_input(fm_path, fm))
        return 1;
    try {
        const std::string lines = channel_part_lines(fm);
        WholeOutput output(parts_path);
        if (output.is_open() && output.write(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size()) &&
            output.commit())
            return 0;
        report(parts_path, "cannot be written");
    } catch (const FmError& e) {
        report(fm_path, e.what());
    }
    return 1;
}
}
