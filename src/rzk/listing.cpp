/*
 * Writes a readable listing of an .fm file in two rounds over its channels. count_bars first plays
 * each channel for its time signatures, because a signature in one channel moves the bar numbers
 * shown in the others. list_channel then walks each channel again, times its items and prints them
 * through ListingOut. ListedBytes is carried from channel to channel so that shared stream bytes
 * are printed once. Problems are gathered in one list of errors and do not stop the listing.
 */
#include "rzk/listing.h"

#include <algorithm>
#include <cmath>

#include "rzk/bar_map.h"
#include "rzk/repeat_sections.h"
#include "rzk/note_name.h"
#include "rzk/song.h"
#include "base/text_format.h"

namespace {
// Seven bytes take 20 characters and the trailing " .." three more, which just fills the
// 23-character column of the item lines. A larger kShown needs a wider column there and in the
// heading.
std::string hex_bytes(const FmBytes& file, std::uint32_t offset, std::uint32_t size)
{
    // Long commands (chorus rows, texts) show their first bytes only.
    constexpr std::uint32_t kShown = 7;
    std::string text;
    for (std::uint32_t i = 0; i < size && i < kShown; ++i)
        text += format_text(i ? " %02x" : "%02x", file[offset + i]);
    if (size > kShown)
        text += " ..";
    return text;
}

std::string operand_hex(const StreamItem& item)
{
    std::string text;
    for (std::uint8_t b : item.operands)
        text += format_text(" %02x", b);
    return text;
}

std::string detune_text(std::int32_t detune)
{
    // The driver's detune d multiplies the frequency by 1 + d / 4096.
    double ratio = 1.0 + detune / 4096.0;
    // The logarithm below needs a positive ratio; a detune of -4096 or lower leaves none.
    if (ratio <= 0.0)
        return format_text("detune %d (no pitch left)", detune);
    // 1200 cents make an octave: detune -2048 gives the ratio 0.5 and shows as -1200.0 cents.
    return format_text("detune %d (%+.1f cents)", detune, 1200.0 * std::log2(ratio));
}

// Gives the commands with a known meaning a text of their own; the rest fall to the default case,
// which prints the name and the raw operands. kRepeatEnd is dealt with in describe_item, as its
// text needs the timing.
std::string describe_command(const StreamItem& item, const FmHeader& header)
{
    const std::string name = item.command->name;
    const ByteView& o = item.operands;
    switch (item.byte) {
    case cmd::kRepeatBegin: return format_text("%s %u times", name.c_str(), o[0]);
    case cmd::kDefaultLength:
    case cmd::kLevel:
    case cmd::kDrumFlag:
    case cmd::kKeyMode:
    case cmd::kChannelMode:
    case cmd::kModulation:
    case cmd::kTrackIndex: return format_text("%s %u", name.c_str(), o[0]);
    case cmd::kPan: return format_text("%s %d", name.c_str(), operand_s8(item, 0));
    case cmd::kTempo: {
        std::uint16_t value = operand_u16(item);
        // Caught before tempo_bpm, since zero stands for no tempo and has no rate to show.
        if (value == 0)
            return name + " 0 (no tempo)";
        return format_text("%s %u (%.1f bpm)", name.c_str(), value, tempo_bpm(value));
    }
    case cmd::kVoice: {
        std::string text = format_text("%s %u", name.c_str(), o[0]);
        std::string file = pcm_name(header, o[0]);
        if (!file.empty())
            text += " (\"" + escape_text(file) + "\")";
        return text;
    }
    case cmd::kVoiceExtra: return name + operand_hex(item) + format_text(" (extra %u %u)", o[3], o[4]);
    case cmd::kDetune:
    case cmd::kDetuneWide: return detune_text(operand_detune(item));
    // The operand is stored 15 too high: a byte of 12 shows as -3.
    case cmd::kEnvelope: return format_text("%s %d", name.c_str(), o[0] - 15);
    case cmd::kReverb: return format_text("%s %u (%02x %02x %02x %02x)", name.c_str(), o[0], o[1], o[2], o[3], o[4]);
    case cmd::kChorusRow: {
        // The first operand is always 0 as the converter writes it.
        std::string text = o[0] ? format_text("%s (lead %u)", name.c_str(), o[0]) : name;
        return text + format_text(" row %u, level %u, parameters %u %u %u %u %u, pairing %u", o[1], o[2], o[3],
                             o[4] | o[5] << 8, o[6], o[7], o[8], o[9]);
    }
    case cmd::kTimeSignature: {
        std::string text = format_text("%s %u/%u", name.c_str(), o[2], o[3]);
        // Two operands, low byte first. The unit is shown only where it differs from the usual
        // ticks per quarter.
        unsigned unit = o[0] | o[1] << 8;
        if (unit != fm_limits::kTicksPerQuarter)
            text += format_text(" (unit %u)", unit);
        return text;
    }
    case cmd::kDrumPitch: return format_text("%s %u (%s)", name.c_str(), o[0], note_name(o[0]).c_str());
    // The first operand is not part of the text, so it is skipped here and also for the channel
    // name in list_channel.
    case cmd::kText: return name + " \"" + escape_text(std::string(o.begin() + 1, o.end())) + "\"";
    default: return name + operand_hex(item);
    }
}

// bars is null when the bars could not be counted; a dash then fills the column.
std::string bar_text(const BarMap* bars, std::uint64_t time)
{
    return bars ? format_bar_position(*bars, time) : std::string("-");
}

std::string describe_item(const StreamItem& item, const ItemTiming& timing, const FmHeader& header,
                          const BarMap* bars)
{
    switch (item.kind) {
    case ItemKind::Note:
    case ItemKind::Rest: {
        std::string text = item.kind == ItemKind::Note ? "note " + note_name(item.pitch) : "rest";
        // An open note or rest has no length to print, so this test comes before the two that read
        // one.
        if (item.open)
            return text + ", open at the end (no length)";
        if (!item.default_length)
            return text + format_text(" %u", item.length);
        // The default length in force is known only where the clock got.
        return text + (timing.reached ? format_text(" %u (default)", timing.length) : std::string(" (default)"));
    }
    case ItemKind::End: return "end";
    case ItemKind::Command:
        if (item.byte != cmd::kRepeatEnd)
            return describe_command(item, header);
        // An end without a matching begin has no passes, and so no finishing time.
        if (!timing.closes_section)
            return std::string(item.command->name) + " (closes no repeat)";
        // Past the tick limit the time is left out and the name stands alone.
        if (timing.done_time > kPlaybackTickLimit)
            return item.command->name;
        return format_text("%s (all passes done at %llu, %s)", item.command->name,
                           static_cast<unsigned long long>(timing.done_time), bar_text(bars, timing.done_time).c_str());
    }
    return std::string();
}

// Writes straight into the text buffer of ListingOut; the header goes out with the first flush.
void list_header(const FmBytes& file, const std::string& file_name, const FmHeader& h, std::string& out)
{
    out += format_text("file      %s (%zu bytes)\n", file_name.c_str(), file.size());
    out += "magic     \"" + escape_text(h.magic) + "\"\n";
    if (h.has_title)
        out += "title     \"" + escape_text(h.title) + format_text("\" (%zu bytes)\n", h.title.size());
    else
        out += "title     none\n";
    out += format_text("PCM       %zu entries (count byte %u)\n", h.pcm_pointers.size(), h.pcm_count);
    for (const FmPcmEntry& e : h.pcm_entries)
        out += format_text("          %3u \"", e.number) + escape_text(e.name) + format_text("\" at %u\n", e.offset);
    out += format_text("channels  %zu\n", h.channel_starts.size());
}

std::string channel_who(std::size_t index, std::uint32_t start)
{
    return "channel " + std::to_string(index + 1) + " at " + std::to_string(start) + ": ";
}

// The bars of every channel's time signatures, every pass of their repeats
// counted. False when that playback ran out of its limits: then no bar
// numbers are shown at all, since a signature not reached may move every bar.
bool count_bars(const FmBytes& file, const FmHeader& header, ChannelWalk& walk, BarMap& bars,
                std::vector<std::string>& errors)
{
    // One budget is shared by the playbacks of all channels, so a channel that uses much of it
    // leaves less for those after it.
    PlaybackBudget budget;
    std::vector<ChannelPlayback> plays;
    for (std::size_t c = 0; c < header.channel_starts.size(); ++c) {
        walk_channel(file, header.channel_starts[c], walk);
        plays.push_back(play_channel(walk, PlaybackKeeps::TimeSignatures, budget));
        // A channel past the tick limit has all its signatures up to the
        // times that the listing shows.
        const ChannelPlayback& play = plays.back();
        if (!play.error.empty() && play.end_time <= kPlaybackTickLimit) {
            errors.push_back(channel_who(c, header.channel_starts[c]) + "no bar numbers are shown: " + play.error);
            return false;
        }
    }
    bars = build_bar_map(plays);
    return true;
}

// The byte ranges of the channels listed so far, ascending and apart. A
// channel whose stream runs into bytes already listed (the table may point
// many channels at one stream) lists them once only.
struct ListedBytes {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;   // [first, end)

    // Keeps the ranges ascending and apart by building a new list. Ranges wholly before or after
    // the new one are copied; one that overlaps or touches it is absorbed by widening first and
    // end. Adding [20, 30) to [10, 20) and [30, 40) leaves the single range [10, 40).
    void add(std::uint32_t first, std::uint32_t end)
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> merged;
        bool placed = false;
        for (const auto& r : ranges) {
            if (r.second < first) {
                merged.push_back(r);
            } else if (end < r.first) {
                // The new range goes in just before the first range that lies wholly behind it, by
                // which time it has absorbed what it touches.
                if (!placed)
                    merged.push_back({first, end});
                placed = true;
                merged.push_back(r);
            } else {
                first = std::min(first, r.first);
                end = std::max(end, r.second);
            }
        }
        // No range lay behind the new one, so it belongs at the end.
        if (!placed)
            merged.push_back({first, end});
        ranges = std::move(merged);
    }
};

// Passes the text on in pieces, so that a channel of a million items is never
// held whole.
struct ListingOut {
    // A reference only: the sink must outlive this object.
    const ListingSink& sink;
    std::string text;

    void line(const std::string& l)
    {
        // The limit is tested after the append, so a piece can exceed 65536 characters by part of
        // a line, but a line is not split between two pieces.
        text += l;
        if (text.size() >= 65536)
            flush();
    }
    // Has to be called once more after the last line, or the text still held would be lost. The
    // sink is not called with an empty piece.
    void flush()
    {
        if (!text.empty())
            sink(text);
        text.clear();
    }
};

// Times the items twice. The first round gathers what the heading needs before any item is
// printed: the total time, whether the channel is a drum channel, and its name. The second starts
// a fresh clock and prints the items, folding those in bytes already listed into one line a run.
void list_channel(const FmBytes& file, const FmHeader& header, const BarMap* bars, std::size_t index,
                  ChannelWalk& walk, ListedBytes& listed, ListingOut& out, std::vector<std::string>& errors)
{
    const std::uint32_t start = header.channel_starts[index];
    walk_channel(file, start, walk);
    const RepeatMap repeats = map_repeats(walk);
    if (!walk.terminated)
        errors.push_back(channel_who(index, start) + walk.error);

    FirstPassClock end_clock;
    bool drum = false;
    const StreamItem* name = nullptr;
    for (std::size_t i = 0; i < walk.items.size(); ++i) {
        time_item(walk, repeats, i, end_clock);
        if (walk.items[i].byte == cmd::kDrumMode)
            drum = true;
        // The first text command names the channel; later ones are ordinary items.
        if (walk.items[i].byte == cmd::kText && !name)
            name = &walk.items[i];
    }
    std::string head = format_text("\nchannel %zu at %u (entry 0x%04x): %u bytes, ", index + 1, walk.start,
                                   walk.start / 16, walk.end - walk.start);
    // Beyond the limit the clock has no usable total, so the heading gives a lower bound and the
    // channel is reported.
    if (end_clock.past_limit) {
        head += format_text("more than %llu ticks", static_cast<unsigned long long>(kPlaybackTickLimit));
        errors.push_back(channel_who(index, start) + "plays longer than " + std::to_string(kPlaybackTickLimit) +
                         " ticks; the items after that show no time");
    } else {
        head += format_text("%llu ticks (%s)", static_cast<unsigned long long>(end_clock.time),
                            bar_text(bars, end_clock.time).c_str());
    }
    if (drum)
        head += ", drums";
    if (name)
        head += ", name \"" + escape_text(std::string(name->operands.begin() + 1, name->operands.end())) + "\"";
    out.line(head + "\n");
    out.line(format_text("  %8s  %-23s %9s  %-10s %s\n", "offset", "bytes", "ticks", "bar:beat", "item"));

    FirstPassClock clock;
    // Index of the first listed range that may still cover an item. It moves forward only, which
    // relies on items coming in ascending offset, as the ranges do.
    std::size_t range = 0;
    std::size_t passed_over = 0;   // items of the current run in bytes already listed
    std::uint32_t run_first = 0, run_last = 0;
    // Prints the pending run, if there is one, and resets the count. It is called before an item
    // is printed and once after the loop, so that a run at the channel's end is not dropped.
    auto end_run = [&]() {
        if (passed_over > 0)
            out.line(format_text("  %8u  ~ %zu items in bytes listed above, to offset %u\n", run_first,
                                 passed_over, run_last));
        passed_over = 0;
    };
    for (std::size_t i = 0; i < walk.items.size(); ++i) {
        const StreamItem& item = walk.items[i];
        // Timed before the test for listed bytes: the clock has to pass over skipped items too, or
        // the times after them would be too early.
        const ItemTiming timing = time_item(walk, repeats, i, clock);
        // Ranges are half open, so one that ends exactly at the item's offset does not cover it.
        while (range < listed.ranges.size() && listed.ranges[range].second <= item.offset)
            ++range;
        // If channel 2 starts where channel 1 did, its items all land here, and its heading is
        // followed by a single "~" line.
        if (range < listed.ranges.size() && listed.ranges[range].first <= item.offset) {
            if (passed_over++ == 0)
                run_first = item.offset;
            run_last = item.offset;
            continue;
        }
        end_run();
        std::string time = timing.reached ? std::to_string(timing.time) : "-";
        std::string bar = timing.reached ? bar_text(bars, timing.time) : "-";
        out.line(format_text("  %8u  %-23s %9s  %-10s ", item.offset, hex_bytes(file, item.offset, item.size).c_str(),
                             time.c_str(), bar.c_str()) +
                 describe_item(item, timing, header, bars) + "\n");
    }
    end_run();
    if (!walk.terminated)
        out.line(format_text("  %8u  ! %s\n", walk.end, walk.error.c_str()));
    // Added only after the items are printed; done earlier, the channel would find its own bytes
    // already listed and print none of them.
    listed.add(walk.start, walk.end);
}
}

// The header is read before anything reaches the sink, so a file that is too short throws without
// leaving a partial listing.
std::vector<std::string> list_fm(const FmBytes& file, const std::string& file_name, const ListingSink& sink)
{
    const FmHeader header = read_fm_header(file);
    std::vector<std::string> errors;
    BarMap bars;
    // Refilled by walk_channel for each channel, so what it holds is valid only until the next
    // walk.
    ChannelWalk walk;
    const bool bars_known = count_bars(file, header, walk, bars, errors);
    ListingOut out{sink, std::string()};
    list_header(file, file_name, header, out.text);
    ListedBytes listed;
    // Goes in table order, which decides under which channel shared bytes are printed.
    for (std::size_t c = 0; c < header.channel_starts.size(); ++c)
        list_channel(file, header, bars_known ? &bars : nullptr, c, walk, listed, out, errors);
    out.flush();
    return errors;
}

FmListing list_fm(const FmBytes& file, const std::string& file_name)
{
    FmListing listing;
    listing.errors = list_fm(file, file_name, [&](const std::string& text) { listing.text += text; });
    return listing;
}
