/*
 * Escapes text and turns parts and times into colours and positions for an SVG drawing. To place a
 * time, system_at picks the system and time_x then measures from that system's start.
 */
#include "rzk/svg_style.h"

#include <algorithm>

#include "base/text_format.h"

namespace {
bool valid_utf8(const std::string& text)
{
    // The lead byte sets how many 10xxxxxx bytes must follow, so 0xE3 needs two; a sequence cut
    // short fails the whole text.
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
}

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

std::string part_colour(std::size_t part, bool drum)
{
    // Parts 1, 2 and 3 get hues 137, 274 and 51, so neighbours stay far apart.
    int hue = static_cast<int>(part * 137 % 360);
    return format_text("hsl(%d,%d%%,%d%%)", hue, drum ? 20 : 65, drum ? 30 : 42);
}

std::size_t system_at(const SvgLayout& layout, std::uint64_t time)
{
    // Needs systems sorted by start: with starts 0, 100 and 200, time 100 gives index 1. An empty
    // list also gives 0.
    auto after = std::upper_bound(layout.systems.begin(), layout.systems.end(), time,
                                  [](std::uint64_t t, const SvgSystem& s) { return t < s.start; });
    return after == layout.systems.begin() ? 0 : static_cast<std::size_t>(after - layout.systems.begin()) - 1;
}

double time_x(const SvgLayout& layout, const SvgSystem& system, std::uint64_t time)
{
    // Clamping first keeps the unsigned subtraction below from wrapping for a time before the
    // system.
    const std::uint64_t t = std::min(std::max(time, system.start), system.end);
    return kSvgLabelWidth + static_cast<double>(t - system.start) * layout.per_tick;
}
