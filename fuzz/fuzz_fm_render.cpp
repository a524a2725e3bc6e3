// rzkdump's renderings on arbitrary .fm bytes: the MIDI file and the
// picture. A file it cannot render is refused with FmError; anything it
// renders must be whole: a MIDI file whose header and track chunks add up to
// its size, one track per channel, and a picture that closes its root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rzk/fm_image.h"
#include "rzk/midi_export.h"
#include "rzk/svg_export.h"

namespace {
std::uint32_t be32(const FmBytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}

void check_midi(const FmBytes& midi, std::size_t channels)
{
    if (midi.size() < 14 || be32(midi, 0) != 0x4D546864 || be32(midi, 4) != 6)
        std::abort();
    const std::size_t tracks = static_cast<std::size_t>(midi[10] << 8 | midi[11]);
    if (tracks != (channels > 0 ? channels : 1))
        std::abort();
    std::size_t pos = 14;
    for (std::size_t t = 0; t < tracks; ++t) {
        if (midi.size() - pos < 8 || be32(midi, pos) != 0x4D54726B)
            std::abort();
        const std::size_t length = be32(midi, pos + 4);
        pos += 8;
        // Every track ends with its end-of-track event.
        if (midi.size() - pos < length || length < 3 || midi[pos + length - 3] != 0xFF ||
            midi[pos + length - 2] != 0x2F || midi[pos + length - 1] != 0x00)
            std::abort();
        pos += length;
    }
    if (pos != midi.size())
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FmBytes file(data, data + size);
    std::size_t channels = 0;
    try {
        channels = read_fm_header(file).channel_starts.size();
    } catch (const FmError&) {
        return 0;
    }
    try {
        check_midi(export_midi(file), channels);
    } catch (const FmError&) {
    }
    try {
        const std::string svg = export_svg(file);
        if (svg.size() < 7 || svg.compare(svg.size() - 7, 7, "</svg>\n") != 0)
            std::abort();
    } catch (const FmError&) {
    }
    return 0;
}
