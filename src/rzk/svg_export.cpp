#include "rzk/svg_export.h"

#include <algorithm>

#include "rzk/bar_map.h"
#include "rzk/song.h"
#include "base/text_format.h"

namespace {
// 16 pixels to the quarter note, until the picture would grow wider than the
// cap; 5 minutes at a fast tempo still fit.
constexpr double kPixelsPerQuarter = 16.0;
constexpr double kMaxTimelineWidth = 16000.0;
constexpr double kLabelWidth = 180.0;
constexpr double kLaneHeight = 24.0;
constexpr double kTopMargin = 40.0;
constexpr double kNoteHeight = 3.0;
constexpr double kMinLabelGap = 36.0;   // pixels between bar numbers
constexpr double kMinLineGap = 3.0;     // pixels between bar lines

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

std::string lane_colour(std::size_t index, bool drum)
{
    int hue = static_cast<int>(index * 137 % 360);
    return format_text("hsl(%d,%d%%,%d%%)", hue, drum ? 25 : 65, drum ? 35 : 45);
}
}

std::string export_svg(const FmBytes& file)
{
    FmSong song = load_song(file);
    if (!song.errors.empty())
        throw FmError(song.errors.front());

    const std::uint64_t end = std::max<std::uint64_t>(song_length(song), kTicksPerQuarter);
    double per_tick = kPixelsPerQuarter / kTicksPerQuarter;
    if (end * per_tick > kMaxTimelineWidth)
        per_tick = kMaxTimelineWidth / static_cast<double>(end);
    const double timeline = end * per_tick;
    const std::size_t lanes = song.plays.size();
    const double width = kLabelWidth + timeline + 10.0;
    const double height = kTopMargin + lanes * kLaneHeight + 10.0;
    auto x_of = [&](std::uint64_t t) { return kLabelWidth + t * per_tick; };

    std::size_t notes = 0;
    for (const ChannelPlayback& play : song.plays)
        notes += play.notes.size();
    std::string out;
    // Each note is one short element; reserving keeps a picture of a million
    // of them from being copied as it grows.
    out.reserve(4096 + lanes * 256 + notes * 64);
    out += format_text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                  "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"11\">\n",
                  width, height, width, height);
    out += format_text("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", width, height);
    std::string title = song.header.has_title ? xml_text(song.header.title) : std::string("(no title)");
    out += "<text x=\"4\" y=\"14\" font-size=\"13\" font-weight=\"bold\">" + title + "</text>\n";

    for (std::size_t i = 0; i < lanes; ++i) {
        double y = kTopMargin + i * kLaneHeight;
        out += format_text("<rect x=\"0\" y=\"%.1f\" width=\"%.0f\" height=\"%.1f\" fill=\"%s\"/>\n", y, width,
                      kLaneHeight, i % 2 ? "#f4f4f4" : "#e8e8e8");
    }

    // Bar lines over all lanes, numbered at the top as far as there is room.
    const auto min_spacing = static_cast<std::uint64_t>(kMinLineGap / per_tick) + 1;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bars = bar_lines(build_bar_map(song.plays), end, min_spacing);
    double last_label = -kMinLabelGap;
    std::string lines = "<path stroke=\"#b0b0b0\" stroke-width=\"0.5\" d=\"";
    for (const auto& bar : bars) {
        double x = x_of(bar.first);
        lines += format_text("M%.1f %.0fV%.0f", x, kTopMargin - 4, kTopMargin + lanes * kLaneHeight);
        if (x - last_label >= kMinLabelGap) {
            out += format_text("<text x=\"%.1f\" y=\"%.0f\" fill=\"#606060\">%llu</text>\n", x + 2, kTopMargin - 6,
                          static_cast<unsigned long long>(bar.second));
            last_label = x;
        }
    }
    out += lines + "\"/>\n";

    for (std::size_t i = 0; i < lanes; ++i) {
        const ChannelPlayback& play = song.plays[i];
        const double top = kTopMargin + i * kLaneHeight;
        std::string label = format_text("%zu", i + 1);
        if (play.has_name)
            label += " " + xml_text(play.name);
        if (play.drum)
            label += " (drums)";
        out += format_text("<text x=\"4\" y=\"%.1f\">%s</text>\n", top + kLaneHeight / 2 + 4, label.c_str());
        if (play.notes.empty())
            continue;
        std::uint8_t low = 255, high = 0;
        for (const PlayedNote& n : play.notes) {
            low = std::min(low, n.pitch);
            high = std::max(high, n.pitch);
        }
        // The lane's own pitch range fills its height, highest at the top.
        const double span = kLaneHeight - 4 - kNoteHeight;
        const double step = high > low ? span / (high - low) : 0.0;
        out += format_text("<g fill=\"%s\">\n", lane_colour(i, play.drum).c_str());
        for (const PlayedNote& n : play.notes) {
            double y = top + 2 + (high > low ? (high - n.pitch) * step : span / 2);
            // A pixel of gap keeps repeated notes apart where they are wide enough.
            double w = n.length * per_tick;
            w = w >= 2.0 ? w - 1.0 : std::max(w, 1.0);
            out += format_text("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.0f\"/>\n", x_of(n.start), y,
                               w, kNoteHeight);
        }
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}
