#include "rzk/listing.h"

#include <cmath>

#include "rzk/song.h"
#include "rzk/text_format.h"

namespace {
std::string hex_bytes(const FmBytes& file, std::uint32_t offset, std::uint32_t size)
{
    // Long commands (chorus rows, texts) show their first bytes only.
    constexpr std::uint32_t kShown = 7;
    std::string text;
    for (std::uint32_t i = 0; i < size && i < kShown; ++i)
        text += text_format(i ? " %02x" : "%02x", file[offset + i]);
    if (size > kShown)
        text += " ..";
    return text;
}

std::string operand_hex(const StreamItem& item)
{
    std::string text;
    for (std::uint8_t b : item.operands)
        text += text_format(" %02x", b);
    return text;
}

std::string detune_text(std::int32_t detune)
{
    // The driver's detune d multiplies the frequency by 1 + d / 4096.
    double ratio = 1.0 + detune / 4096.0;
    if (ratio <= 0.0)
        return text_format("detune %d (no pitch left)", detune);
    return text_format("detune %d (%+.1f cents)", detune, 1200.0 * std::log2(ratio));
}

std::string describe_command(const StreamItem& item, const FmHeader& header)
{
    const std::string name = item.command->name;
    const std::vector<std::uint8_t>& o = item.operands;
    switch (item.byte) {
    case cmd::kRepeatBegin: return text_format("%s %u times", name.c_str(), o[0]);
    case cmd::kDefaultLength:
    case cmd::kLevel:
    case cmd::kDrumFlag:
    case cmd::kKeyMode:
    case cmd::kChannelMode:
    case cmd::kModulation:
    case cmd::kTrackIndex: return text_format("%s %u", name.c_str(), o[0]);
    case cmd::kPan: return text_format("%s %d", name.c_str(), operand_s8(item, 0));
    case cmd::kTempo: {
        std::uint16_t value = operand_u16(item);
        if (value == 0)
            return name + " 0 (no tempo)";
        return text_format("%s %u (%.1f bpm)", name.c_str(), value, tempo_bpm(value));
    }
    case cmd::kVoice: {
        std::string text = text_format("%s %u", name.c_str(), o[0]);
        std::string file = pcm_name(header, o[0]);
        if (!file.empty())
            text += " (\"" + escape_text(file) + "\")";
        return text;
    }
    case cmd::kVoiceExtra: return name + operand_hex(item) + text_format(" (extra %u %u)", o[3], o[4]);
    case cmd::kDetune:
    case cmd::kDetuneWide: return detune_text(operand_detune(item));
    case cmd::kEnvelope: return text_format("%s %d", name.c_str(), o[0] - 15);
    case cmd::kReverb: return text_format("%s %u (%02x %02x %02x %02x)", name.c_str(), o[0], o[1], o[2], o[3], o[4]);
    case cmd::kChorusRow: {
        // The first operand is always 0 as the converter writes it.
        std::string text = o[0] ? text_format("%s (lead %u)", name.c_str(), o[0]) : name;
        return text + text_format(" row %u, level %u, parameters %u %u %u %u %u, pairing %u", o[1], o[2], o[3],
                             o[4] | o[5] << 8, o[6], o[7], o[8], o[9]);
    }
    case cmd::kTimeSignature: {
        std::string text = text_format("%s %u/%u", name.c_str(), o[2], o[3]);
        unsigned unit = o[0] | o[1] << 8;
        if (unit != kTicksPerQuarter)
            text += text_format(" (unit %u)", unit);
        return text;
    }
    case cmd::kDrumPitch: return text_format("%s %u (%s)", name.c_str(), o[0], note_name(o[0]).c_str());
    case cmd::kText: return name + " \"" + escape_text(std::string(o.begin() + 1, o.end())) + "\"";
    default: return name + operand_hex(item);
    }
}

std::string describe_item(const StreamItem& item, const ItemTiming& timing, const ItemTiming* next,
                          const FmSong& song)
{
    switch (item.kind) {
    case ItemKind::Note:
    case ItemKind::Rest: {
        std::string text = item.kind == ItemKind::Note ? "note " + note_name(item.pitch) : "rest";
        if (item.open)
            return text + ", open at the end (no length)";
        if (!item.default_length)
            return text + text_format(" %u", item.length);
        // The default length in force is known only where the playback got.
        return text + (timing.reached ? text_format(" %u (default)", timing.length) : std::string(" (default)"));
    }
    case ItemKind::End: return "end";
    case ItemKind::Command:
        if (item.byte == cmd::kRepeatEnd && next && next->reached)
            return text_format("%s (all passes done at %llu, %s)", item.command->name,
                          static_cast<unsigned long long>(timing.done_time),
                          format_bar_position(song.bars, timing.done_time).c_str());
        return describe_command(item, song.header);
    }
    return std::string();
}

void list_header(const FmBytes& file, const std::string& file_name, const FmSong& song, std::string& out)
{
    const FmHeader& h = song.header;
    out += text_format("file      %s (%zu bytes)\n", file_name.c_str(), file.size());
    out += "magic     \"" + escape_text(h.magic) + "\"\n";
    if (h.has_title)
        out += "title     \"" + escape_text(h.title) + text_format("\" (%zu bytes)\n", h.title.size());
    else
        out += "title     none\n";
    out += text_format("PCM       %zu entries (count byte %u)\n", h.pcm_pointers.size(), h.pcm_count);
    for (const FmPcmEntry& e : h.pcm_entries)
        out += text_format("          %3u \"", e.number) + escape_text(e.name) + text_format("\" at %u\n", e.offset);
    out += text_format("channels  %zu\n", h.channel_starts.size());
}

void list_channel(const FmBytes& file, const FmSong& song, std::size_t index, std::string& out)
{
    const ChannelWalk& walk = song.walks[index];
    const ChannelPlayback& play = song.plays[index];
    out += text_format("\nchannel %zu at %u (entry 0x%04x): %u bytes, %llu ticks (%s)", index + 1, walk.start,
                  walk.start / 16, walk.end - walk.start, static_cast<unsigned long long>(play.end_time),
                  format_bar_position(song.bars, play.end_time).c_str());
    if (play.drum)
        out += ", drums";
    if (play.has_name)
        out += ", name \"" + escape_text(play.name) + "\"";
    out += "\n";
    out += text_format("  %8s  %-23s %9s  %-10s %s\n", "offset", "bytes", "ticks", "bar:beat", "item");
    for (std::size_t i = 0; i < walk.items.size(); ++i) {
        const StreamItem& item = walk.items[i];
        const ItemTiming& timing = play.timing[i];
        const ItemTiming* next = i + 1 < walk.items.size() ? &play.timing[i + 1] : nullptr;
        std::string time = timing.reached ? std::to_string(timing.time) : "-";
        std::string bar = timing.reached ? format_bar_position(song.bars, timing.time) : "-";
        out += text_format("  %8u  %-23s %9s  %-10s ", item.offset, hex_bytes(file, item.offset, item.size).c_str(),
                      time.c_str(), bar.c_str());
        out += describe_item(item, timing, next, song) + "\n";
    }
    if (!walk.terminated)
        out += text_format("  %8u  ! %s\n", walk.end, walk.error.c_str());
}
}

FmListing list_fm(const FmBytes& file, const std::string& file_name)
{
    FmSong song = load_song(file);
    FmListing listing;
    list_header(file, file_name, song, listing.text);
    for (std::size_t i = 0; i < song.walks.size(); ++i)
        list_channel(file, song, i, listing.text);
    listing.errors = song_errors(song);
    return listing;
}
