// Writes the crafted inputs of the memory figures: files that are large in
// what the converter must print or pass over, not in the song they hold. The
// bytes depend only on the arguments.
//
//   make_crafted_input KIND MEGABYTES OUTPUT
//
// KIND is one of
//   strays  a format 1 track of data bytes without a status byte (each one
//           is reported as an abnormal code)
//   title   a format 1 song whose first track name, the title, is that long
//   texts0  a format 0 song of short text events around a few notes
//   config  a configuration file of repeated program sections, each with one
//           envelope warning
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "smf_write/smf_write.h"

namespace {

using Bytes = SmfBytes;

// A few notes on channel 1, with the end of the track.
void put_notes(Bytes& t)
{
    for (int i = 0; i < 16; ++i) {
        put_event(t, 0, {0x90, 60 + i % 12, 100});
        put_event(t, 240, {0x80, 60 + i % 12, 0});
    }
    put_end_event(t, 0);
}

Bytes strays(std::uint64_t size)
{
    Bytes t = {0x00};
    for (std::uint64_t i = 0; i < size; ++i)
        t.push_back(static_cast<std::uint8_t>(i % 0x80));
    t.insert(t.end(), {0xFF, 0x2F, 0x00});
    return smf_file(1, 480, {t});
}

Bytes title(std::uint64_t size)
{
    static const char words[] = "A very long title for a song ";
    Bytes t;
    put_vlq(t, 0);
    put_meta_head(t, 0x03, static_cast<std::uint32_t>(size));
    for (std::uint64_t i = 0; i < size; ++i)
        t.push_back(static_cast<std::uint8_t>(words[i % (sizeof words - 1)]));
    put_notes(t);
    return smf_file(1, 480, {t});
}

Bytes texts0(std::uint64_t size)
{
    Bytes t;
    put_tempo_event(t, 0, 500000);
    put_event(t, 0, {0x90, 60, 100});
    while (t.size() < size)
        put_text_event(t, 1, 0x01, "la");
    put_event(t, 0, {0x80, 60, 0});
    put_notes(t);
    return smf_file(0, 480, {t});
}

Bytes config(std::uint64_t size)
{
    std::string text = "; a configuration of repeated sections\n";
    while (text.size() < size) {
        text += "*program\n";
        for (int row = 0; row < 128; ++row)
            text += std::to_string(row % 100) + " " + (row == 64 ? "0" : "2") + " 1 0 0 0\n";
    }
    text += "*pcmfile\n1 piano.pcm\n*drum\n";
    for (int key = 0; key < 128; ++key)
        text += "2 3 36 0 64\n";
    return Bytes(text.begin(), text.end());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 4 ? argv[1] : "";
    const std::uint64_t size = argc == 4 ? static_cast<std::uint64_t>(std::atof(argv[2]) * 1048576.0) : 0;
    Bytes bytes;
    if (kind == "strays")
        bytes = strays(size);
    else if (kind == "title")
        bytes = title(size);
    else if (kind == "texts0")
        bytes = texts0(size);
    else if (kind == "config")
        bytes = config(size);
    else {
        std::fprintf(stderr, "usage: make_crafted_input strays|title|texts0|config MEGABYTES OUTPUT\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[3], "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "make_crafted_input: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
