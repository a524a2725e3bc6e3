// Writes the seed corpora of the fuzz targets: Standard MIDI Files written
// with the SMF writer (every kind of event the converter handles),
// small configuration texts, and the .fm images that converting the SMF seeds
// gives, images with nested repeat sections, which the converter never
// writes but a reader must bound, and the SMF seeds again behind switches and
// configuration rows. The seeds depend on nothing but this code and
// examples/, so running it again writes the same files.
//
//   make_seeds SOURCE_DIR OUTPUT_DIR
//
// writes OUTPUT_DIR/convert/, OUTPUT_DIR/config/, OUTPUT_DIR/fm_check/,
// OUTPUT_DIR/fm_wav/ and OUTPUT_DIR/convert_check/.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"
#include "engine/convert_memory.h"
#include "output/file_layout.h"
#include "smf_write/smf_write.h"

namespace {

using Bytes = SmfBytes;

Bytes read_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

Bytes gs_message(int address_middle, int address_low, int value)
{
    return {0x41, 0x10, 0x42, 0x12, 0x40, static_cast<std::uint8_t>(address_middle),
            static_cast<std::uint8_t>(address_low), static_cast<std::uint8_t>(value), 0x00, 0xF7};
}

// A conductor track: title, tempo, time and key signature, the fixed-length
// meta events and a text event.
Bytes conductor()
{
    Bytes t;
    put_text_event(t, 0, 0x03, "Seed Song");
    put_meta_event(t, 0, 0x00, {0x00, 0x01});
    put_meta_event(t, 0, 0x54, {0x60, 0x00, 0x00, 0x00, 0x00});
    put_tempo_event(t, 0, 500000);
    put_meta_event(t, 0, 0x58, {0x04, 0x02, 0x18, 0x08});
    put_meta_event(t, 0, 0x59, {0x00, 0x00});
    put_text_event(t, 0, 0x01, "text event");
    put_tempo_event(t, 1920, 600000);
    put_meta_event(t, 0, 0x58, {0x06, 0x03, 0x24, 0x08});
    put_end_event(t, 1920);
    return t;
}

// Chords, running status, a long note, controllers and pitch bend on a
// melodic channel.
Bytes melody()
{
    Bytes t;
    put_text_event(t, 0, 0x03, "Piano");
    put_meta_event(t, 0, 0x20, {0x00});
    put_event(t, 0, {0xC0, 0x05});
    put_event(t, 0, {0xB0, 0x07, 0x64});
    put_event(t, 0, {0xB0, 0x0A, 0x20});
    put_event(t, 0, {0xB0, 0x5B, 0x40});
    put_event(t, 0, {0xB0, 0x5D, 0x20});
    put_event(t, 0, {0x90, 0x3C, 0x64});
    put_event(t, 0, {0x40, 0x64});
    put_event(t, 0, {0x43, 0x64});
    put_event(t, 240, {0xB0, 0x01, 0x40});
    put_event(t, 0, {0x0B, 0x50});
    put_event(t, 240, {0xE0, 0x00, 0x50});
    put_event(t, 240, {0x80, 0x3C, 0x40});
    put_event(t, 0, {0x40, 0x40});
    put_event(t, 0, {0x90, 0x43, 0x00});
    put_event(t, 0, {0xB0, 0x65, 0x00});
    put_event(t, 0, {0x64, 0x00});
    put_event(t, 0, {0x06, 0x0C});
    put_event(t, 0, {0xA0, 0x3C, 0x10});
    put_event(t, 0, {0xD0, 0x20});
    put_event(t, 0, {0x90, 0x30, 0x50});
    put_event(t, 4000, {0x80, 0x30, 0x00});
    put_event(t, 0, {0x90, 0x7F, 0x7F});
    put_event(t, 1, {0x00, 0x01});
    put_event(t, 1, {0x7F, 0x00});
    put_end_event(t, 0);
    return t;
}

// Drum hits on channel 10, a GS rhythm part on channel 11 and a bend range.
Bytes drums()
{
    Bytes t;
    put_text_event(t, 0, 0x03, "Drums");
    put_sysex_event(t, 0, gs_message(0x1A, 0x15, 0x01));
    put_sysex_event(t, 0, gs_message(0x21, 0x10, 0x4C));
    put_event(t, 0, {0x99, 0x24, 0x64});
    for (int i = 0; i < 8; ++i) {
        put_event(t, 480, {0x26, 0x50});
        put_event(t, 0, {0x2A, 0x40});
    }
    put_event(t, 0, {0x9A, 0x24, 0x64});
    put_event(t, 960, {0x89, 0x24, 0x00});
    put_event(t, 0, {0xB9, 0x07, 0x50});
    put_end_event(t, 0);
    return t;
}

// A track recognised as drums by its name, on an ordinary channel.
Bytes named_drum_track()
{
    Bytes t;
    put_text_event(t, 0, 0x03, "Snare & Kick");
    put_event(t, 0, {0x92, 0x26, 0x64});
    put_event(t, 120, {0x26, 0x00});
    put_event(t, 120, {0x26, 0x64});
    put_end_event(t, 480);
    return t;
}

Bytes format1_song(std::uint16_t division)
{
    return smf_file(1, division, {conductor(), melody(), drums(), named_drum_track()});
}

// The same song as a format 0 file: every event in one track.
Bytes format0_song()
{
    Bytes t;
    put_text_event(t, 0, 0x03, "Format Zero");
    put_text_event(t, 0, 0x03, "second name");
    put_tempo_event(t, 0, 500000);
    put_meta_event(t, 0, 0x58, {0x03, 0x02, 0x18, 0x08});
    put_sysex_event(t, 0, gs_message(0x1A, 0x15, 0x01));
    put_text_event(t, 0, 0x01, "text");
    put_event(t, 0, {0xC0, 0x10});
    put_event(t, 0, {0x90, 0x3C, 0x64});
    put_event(t, 0, {0x99, 0x24, 0x64});
    put_event(t, 96, {0x80, 0x3C, 0x00});
    put_event(t, 0, {0x91, 0x40, 0x64});
    put_text_event(t, 0, 0x06, "marker");
    put_event(t, 96, {0x40, 0x00});
    put_event(t, 0, {0xB2, 0x07, 0x64});
    put_event(t, 0, {0xE3, 0x00, 0x60});
    put_event(t, 0, {0xF7, 0x02, 0x00, 0xF7});
    put_event(t, 192, {0x89, 0x24, 0x00});
    put_end_event(t, 480);
    return smf_file(0, 96, {t});
}

// Other data before the header and an unknown chunk between tracks.
Bytes wrapped_song()
{
    Bytes a;
    put_event(a, 0, {0x90, 0x3C, 0x64});
    put_event(a, 48, {0x80, 0x3C, 0x00});
    put_end_event(a, 0);
    Bytes b;
    put_event(b, 0, {0x3E, 0x64});   // running status from track 1
    put_event(b, 48, {0x3E, 0x00});
    put_end_event(b, 0);
    Bytes file = {'R', 'I', 'F', 'F', 0x20, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    put_header(file, 1, 2, 480);
    put_track(file, a);
    file.insert(file.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 4, 1, 2, 3, 4});
    put_track(file, b);
    return file;
}

// Forty notes at once, then six drum keys: all 46 slots of a track.
Bytes crowded_song()
{
    Bytes t;
    for (int key = 30; key < 70; ++key)
        put_event(t, 0, {0x90, key, 0x40});
    for (int key = 30; key < 70; ++key)
        put_event(t, 10, {0x80, key, 0x00});
    for (int key = 35; key < 41; ++key)
        put_event(t, 5, {0x99, key, 0x50});
    put_end_event(t, 0);
    return smf_file(1, 120, {t});
}

// The sustain pedal of two channels of one track: a chord held, a key struck
// again while held, a velocity-0 release, and the pedal down at the end.
Bytes pedalled_song()
{
    Bytes t;
    put_event(t, 0, {0xB0, 0x40, 0x7F});
    put_event(t, 0, {0x90, 0x3C, 0x64});
    put_event(t, 0, {0x40, 0x64});
    put_event(t, 0, {0x91, 0x43, 0x64});
    put_event(t, 48, {0x80, 0x3C, 0x00});
    put_event(t, 0, {0x40, 0x00});
    put_event(t, 0, {0x81, 0x43, 0x00});
    put_event(t, 24, {0x90, 0x3C, 0x64});
    put_event(t, 24, {0x3C, 0x00});
    put_event(t, 24, {0xB0, 0x40, 0x3F});
    put_event(t, 0, {0x90, 0x3E, 0x64});
    put_event(t, 0, {0xB0, 0x40, 0x40});
    put_event(t, 48, {0x80, 0x3E, 0x00});
    put_end_event(t, 96);
    return smf_file(1, 96, {t});
}

void write_smf_seeds(const std::string& source_dir, const std::string& dir, std::vector<Bytes>& converted)
{
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"demo.mid", read_bytes(source_dir + "/examples/demo.mid")},
        {"format1.mid", format1_song(480)},
        {"format1_division96.mid", format1_song(96)},
        {"format0.mid", format0_song()},
        {"wrapped.mid", wrapped_song()},
        {"crowded.mid", crowded_song()},
        {"header_only.mid", smf_file(1, 480, {})},
        {"smpte.mid", smf_file(1, 0xE728, {melody()})},
    };
    for (const auto& [name, bytes] : seeds) {
        write_bytes(dir + "/" + name, bytes);
        converted.push_back(bytes);
    }
}

void write_config_seeds(const std::string& source_dir, const std::string& dir)
{
    write_bytes(dir + "/rzk.cfg", read_bytes(source_dir + "/examples/rzk.cfg"));
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"small.cfg",
         "; a small configuration\r\n*pcmfile\n1 piano.pcm\n\\skip 2 bass.pcm\n200 kick.pcm 201=snare.pcm\n"
         "*program\n1 2 1 0 0 0\n2,5,0,-3,7,9 ; envelope 5 warns\n"
         "*drumset 2\n*drumsetno 1 17\n*drum\n200 3 36 0 64\n201:0:38:5:0\n*drum\n201 3 40 0 127\n"},
        {"drumset_error.cfg", "*drumset\n"},
        {"sustain.cfg", "*sustain 1\n*sustain on\n*sustain\n*pcmfile 1 a\n*sustain 1"},
        {"unknown_sections.cfg", "title text * Program 1 2 3\n*PCMFILE 1 a\n*program 3 4 5 6 7 8*drum 1 2 3 4 5"},
        {"long_token.cfg", "*pcmfile 7 " + std::string(300, 'x') + "\n*program " + std::string(40, '9') + " 1\n"},
    };
    for (const auto& [name, text] : seeds)
        write_bytes(dir + "/" + name, Bytes(text.begin(), text.end()));
}

// The .fm images, also into `wav_dir` as fuzz_fm_wav reads them: a byte
// that chooses the configuration (0 without, 1 with) in front of each.
void write_fm_seeds(const std::string& source_dir, const std::string& dir, const std::string& wav_dir,
                    const std::vector<Bytes>& smf_seeds)
{
    auto put = [&](const std::string& name, const Bytes& image) {
        write_bytes(dir + "/" + name, image);
        for (std::uint8_t configured : {0, 1}) {
            Bytes chosen = {configured};
            chosen.insert(chosen.end(), image.begin(), image.end());
            write_bytes(wav_dir + "/" + std::to_string(configured) + "_" + name, chosen);
        }
    };
    Configuration config;
    std::string console;
    set_console_capture(&console);
    read_configuration(config, read_bytes(source_dir + "/examples/rzk.cfg"));
    int written = 0;
    for (const Bytes& smf : smf_seeds) {
        try {
            Bytes image = convert_smf_bytes(config, ConversionSettings{}, smf);
            put("seed" + std::to_string(++written) + ".fm", image);
        } catch (const FatalExit&) {
            // Inputs the converter refuses have no image.
        }
        discard_message_log();
    }
    set_console_capture(nullptr);

    // The header as the converter writes it and one channel with `stream`.
    auto image_with = [](const Bytes& stream) {
        OutputWriter out;
        OutputLayout layout;
        write_header(out, layout);
        const std::uint32_t start = next_channel_start(output_tell(out));
        write_channel_entry(out, layout, start);
        output_seek(out, start);
        output_write_bytes(out, stream.data(), stream.size());
        return out.bytes;
    };
    const Bytes preamble = {0xFE, 0x00, 0x7F, 0x01, 0xE3, 0x0A};
    const std::vector<std::pair<std::string, Bytes>> repeats = {
        // Notes, a level and a default length in 255 x 255 x 255 passes.
        {"nested_notes.fm", {0x60, 0xFF, 0x60, 0xFF, 0x6D, 0x70, 0x60, 0xFF, 0x30, 0x0C, 0x6A, 0x06, 0xB2, 0x61,
                             0x61, 0x61, 0x75, 0xFF, 0xFF}},
        // A time signature and a text in repeats, a tie across a section of rests.
        {"nested_events.fm", {0x60, 0x10, 0xFB, 0x30, 0x00, 0x03, 0x02, 0xFD, 0x02, 0x41, 0x42, 0x60, 0x04,
                              0x30, 0x30, 0x74, 0x60, 0x02, 0x75, 0xC0, 0x61, 0x30, 0x30, 0x61, 0x61, 0xFF, 0xFF}},
        // A stray repeat end, a count of 0 and a section left open.
        {"unmatched.fm", {0x61, 0x60, 0x00, 0xB0, 0x61, 0x60, 0x03, 0xF5, 0x30, 0xFF, 0xFF}},
    };
    for (const auto& [name, body] : repeats) {
        Bytes stream = preamble;
        stream.insert(stream.end(), body.begin(), body.end());
        put(name, image_with(stream));
    }
}

// Switches and configuration rows in front of an input file, as
// fuzz_convert_check reads them.
struct CheckedRun {
    ConversionSettings settings;
    std::string rows;
};

Bytes checked_input(const CheckedRun& run, const Bytes& smf)
{
    Bytes out;
    const ConversionSettings& s = run.settings;
    for (std::int16_t value : {s.reverb, s.chorus_level, s.chorus_second, s.main_volume, s.drum_volume}) {
        std::uint16_t bits = static_cast<std::uint16_t>(value);
        out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        out.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    out.push_back(static_cast<std::uint8_t>(run.rows.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(run.rows.size() >> 8));
    out.insert(out.end(), run.rows.begin(), run.rows.end());
    out.insert(out.end(), smf.begin(), smf.end());
    return out;
}

void write_checked_seeds(const std::string& dir, const std::vector<Bytes>& smf_seeds)
{
    int written = 0;
    for (const Bytes& smf : smf_seeds)
        write_bytes(dir + "/seed" + std::to_string(++written), checked_input(CheckedRun{}, smf));
    const Bytes& song = smf_seeds.at(1);   // the format 1 song of four tracks
    CheckedRun quiet;
    quiet.settings = {0, 0, 0, -200, 300};
    write_bytes(dir + "/switches", checked_input(quiet, song));
    CheckedRun negative;
    negative.settings = {-1, 255, -7, 0, 0};
    write_bytes(dir + "/negative_switches", checked_input(negative, song));
    // Programs 0 and 5 with other octaves, drum set rows with odd values, and
    // PCM names.
    CheckedRun rows;
    rows.rows = "\n*pcmfile 10 GRAND.PCM \\skip 200 KICK.PCM\n*program\n10 2 3 0 0 0\n11 1 -1 -50 4 2\n12 2 0 0 0 0\n13 2 0 0 0 0\n14 2 0 0 0 0\n"
                "15 4 2 200 0 0\n*drumset 2\n*drumsetno 1 17\n*drum\n200 3 36 0 64\n201 5 38 -300 0\n";
    write_bytes(dir + "/config_rows", checked_input(rows, song));
    CheckedRun sustain;
    sustain.rows = "\n*sustain 1\n";
    write_bytes(dir + "/sustain", checked_input(sustain, pedalled_song()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds SOURCE_DIR OUTPUT_DIR\n");
        return 2;
    }
    const std::string source_dir = argv[1];
    const std::string out = argv[2];
    for (const char* sub : {"", "/convert", "/config", "/fm_check", "/fm_wav", "/convert_check"})
        mkdir((out + sub).c_str(), 0755);
    std::vector<Bytes> smf_seeds;
    write_smf_seeds(source_dir, out + "/convert", smf_seeds);
    write_config_seeds(source_dir, out + "/config");
    write_fm_seeds(source_dir, out + "/fm_check", out + "/fm_wav", smf_seeds);
    write_checked_seeds(out + "/convert_check", smf_seeds);
    return 0;
}
