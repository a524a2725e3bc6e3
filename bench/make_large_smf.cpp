// Writes a large Standard MIDI File for the benchmarks: a few hundred notes
// between long text and SysEx events, so that the file is large in what the
// converter reads past, not in what it writes. The bytes depend only on the
// arguments.
//
//   make_large_smf FORMAT MEGABYTES OUTPUT.mid
//
// FORMAT 1 spreads the song over 8 tracks (a conductor and 7 instruments);
// FORMAT 0 puts all of it into one track, so that the split moves the bulk.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "smf_write/smf_write.h"

namespace {

using Bytes = SmfBytes;

constexpr int kNotesPerTrack = 48;
constexpr int kInstrumentTracks = 7;
constexpr std::uint16_t kDivision = 480;

// A text-like payload: lyric lines, deterministic.
void put_payload(Bytes& out, std::uint32_t size, std::uint32_t seed)
{
    static const char words[] = "la la la the quick brown fox sings over the lazy dog ";
    for (std::uint32_t i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(words[(i + seed) % (sizeof words - 1)]));
}

void put_text(Bytes& out, std::uint32_t delta, int type, std::uint32_t size, std::uint32_t seed)
{
    put_vlq(out, delta);
    put_meta_head(out, static_cast<std::uint8_t>(type), size);
    put_payload(out, size, seed);
}

// A manufacturer SysEx block that the converter does not recognise (not 10
// bytes long), as a sample dump would be.
void put_sysex(Bytes& out, std::uint32_t delta, std::uint32_t size, std::uint32_t seed)
{
    put_vlq(out, delta);
    put_sysex_head(out, size);
    for (std::uint32_t i = 0; i + 1 < size; ++i)
        out.push_back(static_cast<std::uint8_t>((i * 7 + seed) & 0x7F));
    out.push_back(0xF7);
}

// One instrument's part on `channel`: each note has a text and a SysEx block
// of `block` bytes each while it sounds.
void put_part(Bytes& out, int channel, std::uint32_t block, bool with_name)
{
    if (with_name)
        put_text_event(out, 0, 0x03, "Part " + std::to_string(channel + 1));
    put_event(out, 0, {0xC0 | channel, channel * 8});
    for (int i = 0; i < kNotesPerTrack; ++i) {
        const int key = 48 + (i * 5 + channel * 3) % 24;
        put_event(out, i == 0 ? 0 : 240, {0x90 | channel, key, 0x64});
        put_text(out, 0, 0x05, block, static_cast<std::uint32_t>(i * 13 + channel));
        put_sysex(out, 0, block, static_cast<std::uint32_t>(i + channel));
        put_event(out, 240, {0x80 | channel, key, 0x00});
    }
}

Bytes conductor()
{
    Bytes t;
    put_text_event(t, 0, 0x03, "Large song");
    put_tempo_event(t, 0, 500000);
    put_meta_event(t, 0, 0x58, {0x04, 0x02, 0x18, 0x08});
    put_end_event(t, 0);
    return t;
}

Bytes large_smf(int format, std::uint64_t target_size)
{
    // Every note carries two blocks; share the target size out among them.
    const std::uint64_t blocks = 2ull * kNotesPerTrack * kInstrumentTracks;
    const std::uint32_t block = static_cast<std::uint32_t>(target_size / blocks);
    std::vector<Bytes> tracks;
    if (format == 1) {
        tracks.push_back(conductor());
        for (int c = 0; c < kInstrumentTracks; ++c) {
            Bytes part;
            put_part(part, c, block, true);
            put_end_event(part, 0);
            tracks.push_back(part);
        }
    } else {
        Bytes track = conductor();
        track.resize(track.size() - 4);   // the conductor's end of track goes
        for (int c = 0; c < kInstrumentTracks; ++c)
            put_part(track, c, block, false);
        put_end_event(track, 0);
        tracks.push_back(track);
    }
    return smf_file(static_cast<std::uint16_t>(format), kDivision, tracks);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::string(argv[1]) != "0" && std::string(argv[1]) != "1")) {
        std::fprintf(stderr, "usage: make_large_smf FORMAT(0|1) MEGABYTES OUTPUT.mid\n");
        return 2;
    }
    const double megabytes = std::atof(argv[2]);
    const Bytes smf = large_smf(std::atoi(argv[1]), static_cast<std::uint64_t>(megabytes * 1048576.0));
    std::FILE* file = std::fopen(argv[3], "wb");
    if (!file || std::fwrite(smf.data(), 1, smf.size(), file) != smf.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "make_large_smf: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
