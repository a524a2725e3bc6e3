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

#include "smf_bytes.h"

namespace {

void put(Bytes& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
}

Bytes smf(int format, const std::vector<Bytes>& tracks)
{
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    put_be(out, static_cast<std::uint32_t>(format), 2);
    put_be(out, static_cast<std::uint32_t>(tracks.size()), 2);
    put_be(out, 480, 2);
    for (const Bytes& t : tracks) {
        put(out, {'M', 'T', 'r', 'k'});
        put_be(out, static_cast<std::uint32_t>(t.size()), 4);
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// A few notes on channel 1, with the end of the track.
void put_notes(Bytes& t)
{
    for (int i = 0; i < 16; ++i) {
        put(t, {0, 0x90, 60 + i % 12, 100});
        put_vlq(t, 240);
        put(t, {0x80, 60 + i % 12, 0});
    }
    put(t, {0, 0xFF, 0x2F, 0x00});
}

Bytes strays(std::uint64_t size)
{
    Bytes t = {0x00};
    for (std::uint64_t i = 0; i < size; ++i)
        t.push_back(static_cast<std::uint8_t>(i % 0x80));
    put(t, {0xFF, 0x2F, 0x00});
    return smf(1, {t});
}

Bytes title(std::uint64_t size)
{
    static const char words[] = "A very long title for a song ";
    Bytes t = {0x00, 0xFF, 0x03};
    put_vlq(t, static_cast<std::uint32_t>(size));
    for (std::uint64_t i = 0; i < size; ++i)
        t.push_back(static_cast<std::uint8_t>(words[i % (sizeof words - 1)]));
    put_notes(t);
    return smf(1, {t});
}

Bytes texts0(std::uint64_t size)
{
    Bytes t = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60, 100};
    while (t.size() < size)
        put(t, {1, 0xFF, 0x01, 0x02, 'l', 'a'});
    put(t, {0, 0x80, 60, 0});
    put_notes(t);
    return smf(0, {t});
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
