/*
 * Builds a small configuration once, converts song bytes with it in memory and takes the resulting
 * image apart for comparison. convert turns a fatal ending into a flag and keeps the console text;
 * channel_streams reads the address table at byte 16 and cuts the image into one stream per
 * channel, which channel_hex and hex_table bring into the same text form as the expected values.
 */
#include "conversion_fixture.h"

#include <stdexcept>

#include "driver/console.h"
#include "driver/message_log.h"
#include "engine/convert_memory.h"

namespace {
void set_program(Configuration& c, int program, int pcm, int envelope)
{
    ProgramRow& row = c.programs.rows[static_cast<std::size_t>(program)];
    row.pcm_number = static_cast<std::int16_t>(pcm);
    row.envelope = static_cast<std::int16_t>(envelope);
    row.octave = 1;
}

void set_drum(Configuration& c, int set, int key, DrumKeyRow row)
{
    c.drums.sets[static_cast<std::size_t>(set)].keys[static_cast<std::size_t>(key)] = row;
}

Configuration make_configuration()
{
    Configuration c;
    set_program(c, 0, 10, 1);
    set_program(c, 5, 15, 2);
    set_program(c, 7, 17, 3);
    c.drums.count = 3;
    c.drums.program = {0, 7, 16, 24};
    // Fields: pcm_number, envelope, note, level_offset, pan.
    set_drum(c, 0, 0, {199, 4, 0x0C, 6, 72});
    set_drum(c, 0, 35, {201, 2, 0x23, 5, 20});
    set_drum(c, 0, 36, {202, 3, 0x24, 0, 64});
    set_drum(c, 0, 38, {200, 3, 0x2E, 0, 64});
    set_drum(c, 0, 127, {203, 1, 0x5F, 0, 127});
    // Key 38 is present in sets 0 to 3 with PCM numbers 200, 205, 210 and 220, so the number shows
    // which set was used.
    set_drum(c, 1, 38, {205, 1, 0x32, 0, 0});
    set_drum(c, 2, 38, {210, 1, 0x40, -10, 100});
    set_drum(c, 3, 38, {220, 1, 0x50, 0, 64});
    c.pcm_files.name[10] = "PIANO.PCM";
    c.pcm_files.name[199] = "CLAP.PCM";
    c.pcm_files.name[200] = "SNARE.PCM";
    c.pcm_files.name[201] = "KICK.PCM";
    c.pcm_files.name[210] = "SNARE2.PCM";
    return c;
}

std::uint32_t channel_address(const Bytes& fm, std::size_t entry)
{
    // Table entries are two bytes, low byte first, in units of 16: entry 1 lies at bytes 18 and
    // 19, and 0C 01 there gives 0x10C * 16 = 0x10C0.
    std::size_t at = 16 + 2 * entry;
    return (static_cast<std::uint32_t>(fm.at(at)) | static_cast<std::uint32_t>(fm.at(at + 1)) << 8) * 16;
}
}

const Configuration& test_configuration()
{
    static const Configuration config = make_configuration();
    return config;
}

ConversionSettings plain_settings()
{
    ConversionSettings s;
    s.reverb = 0;
    s.chorus_level = 0;
    s.chorus_second = 0;
    return s;
}

Converted convert(const Bytes& smf, const ConversionSettings& settings)
{
    Converted result;
    discard_message_log();
    set_console_capture(&result.console);
    try {
        result.fm = convert_smf_bytes(test_configuration(), settings, smf);
    } catch (const FatalExit&) {
        // The assignment above did not happen, so fm stays empty while console keeps what was
        // printed before the end.
        result.failed = true;
    }
    // The capture points into the local result, so it has to be detached before returning.
    set_console_capture(nullptr);
    return result;
}

Bytes song(const std::vector<TrackBuilder>& tracks)
{
    return smf_file(1, 480, tracks);
}

std::vector<Bytes> channel_streams(const Bytes& fm)
{
    std::vector<std::uint32_t> starts;
    for (std::size_t entry = 0; entry < 128; ++entry) {
        if (fm.at(16 + 2 * entry) == 0xFF && fm.at(17 + 2 * entry) == 0xFF)
            break;
        starts.push_back(channel_address(fm, entry));
    }
    std::vector<Bytes> channels;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] : fm.size();
        // A start at or past its end would make the iterator range below empty or invalid, so
        // equal addresses are refused as well.
        if (starts[i] >= end || end > fm.size())
            throw std::runtime_error("channel addresses out of order");
        Bytes stream(fm.begin() + starts[i], fm.begin() + static_cast<std::ptrdiff_t>(end));
        while (!stream.empty() && stream.back() == 0x00)
            stream.pop_back();
        channels.push_back(stream);
    }
    return channels;
}

std::vector<std::string> channel_hex(const Bytes& fm)
{
    std::vector<std::string> out;
    for (const Bytes& stream : channel_streams(fm))
        out.push_back(to_hex(stream));
    return out;
}

std::vector<std::string> hex_table(const std::vector<std::string>& channels)
{
    std::vector<std::string> out;
    for (const std::string& text : channels)
        out.push_back(to_hex(from_hex(text)));
    return out;
}
