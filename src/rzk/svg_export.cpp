#include "rzk/svg_export.h"

#include <algorithm>

#include "rzk/parts.h"
#include "rzk/note_name.h"
#include "rzk/song.h"
#include "rzk/svg_layout.h"
#include "base/text_format.h"

namespace {
constexpr double kTitleHeight = 24.0;
constexpr double kLegendRow = 16.0;
constexpr double kNoteHeight = 2.5;
constexpr double kDrumHitHeight = 8.0;
constexpr double kMinLabelGap = 30.0;   // pixels between bar numbers
constexpr std::size_t kLegendColumns = 6;

bool valid_utf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int follow = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (follow < 0 || text.size() - i <= static_cast<std::size_t>(follow))
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

// Names are bytes in whatever code the source used; anything that is not
// UTF-8 shows its non-ASCII bytes as '?'.
std::string xml_text(const std::string& text)
{
    const bool keep_high = valid_utf8(text);
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (c >= 0x80)
                out += keep_high ? static_cast<char>(c) : '?';
            else if (c < 0x20 || c == 0x7F)
                out += '?';
            else
                out += static_cast<char>(c);
        }
    }
    return out;
}

// One hue a part, so that the voices of a chord share their colour.
std::string part_colour(std::size_t part, bool drum)
{
    int hue = static_cast<int>(part * 137 % 360);
    return format_text("hsl(%d,%d%%,%d%%)", hue, drum ? 20 : 65, drum ? 30 : 42);
}

double lane_y(const SvgSystem& system, const SvgLane& lane)
{
    return system.top + kSvgBarNumbers + lane.top;
}

void draw_legend(const FmSong& song, const SvgLayout& layout, std::string& out)
{
    out += format_text("<text x=\"%.0f\" y=\"%.0f\" fill=\"#404040\">Lanes: channel number, part, voice of a chord;"
                       " drums: General MIDI name (PCM file). Pitch axis: the C of each octave (note byte N is MIDI"
                       " key N; key 60 is C4). Bar numbers above each system of bars.</text>\n",
                       kSvgMargin, kTitleHeight + 12);
    std::vector<std::size_t> first_lane_of_part;
    for (std::size_t i = 0; i < layout.lanes.size(); ++i)
        if (i == 0 || layout.lanes[i].part != layout.lanes[i - 1].part)
            first_lane_of_part.push_back(i);
    const double column = (kSvgPageWidth - 2 * kSvgMargin) / kLegendColumns;
    for (std::size_t k = 0; k < first_lane_of_part.size(); ++k) {
        const SvgLane& lane = layout.lanes[first_lane_of_part[k]];
        const ChannelPlayback& play = song.plays[first_lane_of_part[k]];
        const double x = kSvgMargin + (k % kLegendColumns) * column;
        const double y = kTitleHeight + 20 + (k / kLegendColumns) * kLegendRow;
        std::string name = play.has_name ? xml_text(play.name) : format_text("part %zu", k + 1);
        out += format_text("<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"10\" fill=\"%s\"/>"
                           "<text x=\"%.1f\" y=\"%.1f\">%s%s</text>\n",
                           x, y, part_colour(lane.part, lane.drum).c_str(), x + 16, y + 9, name.c_str(),
                           lane.drum ? " (drums)" : "");
    }
}

void draw_lane_backgrounds(const SvgLayout& layout, const SvgSystem& system, std::string& out)
{
    const double right = kSvgLabelWidth + (system.end - system.start) * layout.per_tick;
    for (std::size_t i = 0; i < layout.lanes.size(); ++i) {
        const SvgLane& lane = layout.lanes[i];
        const double y = lane_y(system, lane);
        out += format_text("<rect x=\"0\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", y, right,
                           lane.height, i % 2 ? "#f6f6f6" : "#eaeaea");
        out += format_text("<text x=\"4\" y=\"%.1f\">%s</text>\n", y + lane.height / 2 + 3.5,
                           xml_text(lane.label).c_str());
    }
}

// The C of every octave in the lane's range, as a faint line and a name;
// a lane within one octave names its lowest note, and its highest when
// there is room between them.
void draw_pitch_axis(const SvgLayout& layout, const SvgSystem& system, std::string& out)
{
    const double right = kSvgLabelWidth + (system.end - system.start) * layout.per_tick;
    for (const SvgLane& lane : layout.lanes) {
        if (lane.drum || !lane.has_notes)
            continue;
        const double y = lane_y(system, lane);
        std::vector<std::uint8_t> marks;
        for (int p = lane.low; p <= lane.high; ++p)
            if (p % 12 == 0)
                marks.push_back(static_cast<std::uint8_t>(p));
        if (marks.empty()) {
            marks.push_back(lane.low);
            if (lane.high >= lane.low + 6)
                marks.push_back(lane.high);
        }
        for (std::uint8_t p : marks) {
            const double py = y + pitch_offset(lane, p);
            out += format_text("<text x=\"%.0f\" y=\"%.1f\" font-size=\"8\" text-anchor=\"end\" "
                               "fill=\"#707070\">%s</text>\n",
                               kSvgLabelWidth - 3, py + 3, note_name(p).c_str());
            if (p % 12 == 0)
                out += format_text("<path stroke=\"#c8c8c8\" stroke-width=\"0.5\" d=\"M%.0f %.1fH%.1f\"/>\n",
                                   kSvgLabelWidth, py, right);
        }
    }
}

void draw_bars(const SvgLayout& layout, const SvgSystem& system, std::string& out)
{
    const double lanes_top = system.top + kSvgBarNumbers;
    std::string lines = "<path stroke=\"#a0a0a0\" stroke-width=\"0.7\" d=\"";
    double last_label = -kMinLabelGap;
    for (std::size_t b = system.first_bar; b < system.first_bar + system.bars; ++b) {
        const double x = kSvgLabelWidth + (layout.bars[b].first - system.start) * layout.per_tick;
        lines += format_text("M%.1f %.1fV%.1f", x, lanes_top - 4, lanes_top + layout.lanes_height);
        if (x - last_label >= kMinLabelGap) {
            out += format_text("<text x=\"%.1f\" y=\"%.1f\" fill=\"#505050\">%llu</text>\n", x + 2, lanes_top - 5,
                               static_cast<unsigned long long>(layout.bars[b].second));
            last_label = x;
        }
    }
    const double end_x = kSvgLabelWidth + (system.end - system.start) * layout.per_tick;
    lines += format_text("M%.1f %.1fV%.1f", end_x, lanes_top, lanes_top + layout.lanes_height);
    out += lines + "\"/>\n";
}

// A note drawn in every system it sounds in, cut at the systems' edges.
void draw_note(const SvgLayout& layout, const SvgLane& lane, const PlayedNote& n, std::size_t& system,
               std::string& out)
{
    while (system + 1 < layout.systems.size() && layout.systems[system + 1].start <= n.start)
        ++system;
    const std::uint64_t end = n.start + n.length;
    for (std::size_t s = system; s < layout.systems.size() && layout.systems[s].start < end; ++s) {
        const SvgSystem& sys = layout.systems[s];
        const std::uint64_t from = std::max(n.start, sys.start), to = std::min(end, sys.end);
        if (to <= from)
            continue;
        const double x = kSvgLabelWidth + (from - sys.start) * layout.per_tick;
        double w = (to - from) * layout.per_tick;
        // A pixel of gap keeps repeated notes apart where they are wide enough.
        w = w >= 2.0 ? w - 1.0 : std::max(w, 1.0);
        const double y = lane_y(sys, lane);
        if (lane.drum)
            out += format_text("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.0f\"/>\n", x,
                               y + (lane.height - kDrumHitHeight) / 2, std::min(w, 4.0), kDrumHitHeight);
        else
            out += format_text("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n", x,
                               y + pitch_offset(lane, n.pitch) - kNoteHeight / 2, w, kNoteHeight);
    }
}
}

std::string export_svg(const FmBytes& file)
{
    FmSong song = load_song(file);
    if (!song.errors.empty())
        throw FmError(song.errors.front());
    const std::uint64_t end = std::max<std::uint64_t>(song_length(song), fm_limits::kTicksPerQuarter);

    std::size_t notes = 0;
    for (const ChannelPlayback& play : song.plays)
        notes += play.notes.size();
    const std::vector<ChannelPart> parts = channel_parts(song.plays);
    const std::size_t part_count = parts.empty() ? 0 : parts.back().part + 1;
    const double legend = 24 + ((part_count + kLegendColumns - 1) / kLegendColumns) * kLegendRow;
    const SvgLayout layout = layout_piano_roll(song, end, kTitleHeight + legend + 8);

    std::string out;
    // Each note is one short element; reserving keeps a picture of a million
    // of them from being copied as it grows.
    out.reserve(4096 + layout.systems.size() * layout.lanes.size() * 256 + notes * 64);
    out += format_text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                       "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"10\">\n",
                       kSvgPageWidth, layout.height, kSvgPageWidth, layout.height);
    out += format_text("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", kSvgPageWidth, layout.height);
    std::string title = song.header.has_title ? xml_text(song.header.title) : std::string("(no title)");
    out += format_text("<text x=\"%.0f\" y=\"18\" font-size=\"15\" font-weight=\"bold\">%s</text>\n", kSvgMargin,
                       title.c_str());
    draw_legend(song, layout, out);
    for (const SvgSystem& system : layout.systems) {
        draw_lane_backgrounds(layout, system, out);
        draw_pitch_axis(layout, system, out);
        draw_bars(layout, system, out);
    }
    for (std::size_t i = 0; i < layout.lanes.size(); ++i) {
        const SvgLane& lane = layout.lanes[i];
        if (!lane.has_notes)
            continue;
        out += format_text("<g fill=\"%s\">\n", part_colour(lane.part, lane.drum).c_str());
        std::size_t system = 0;
        for (const PlayedNote& n : song.plays[i].notes)
            draw_note(layout, lane, n, system, out);
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}
