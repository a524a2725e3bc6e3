/*
 * Turns the time signatures scattered over the channels into a sorted list of segments, and
 * answers questions about bars from that list. Building starts from a 4/4 segment at time 0, which
 * the lookups rely on: they take the last segment that starts at or before a time. Positions
 * inside a segment are worked out in scaled units and go back to ticks only in the result.
 */
#include "rzk/bar_map.h"

#include <algorithm>

namespace {
// Beats of a denominator of 128 are 1.5 ticks long, so positions are counted
// in 1/128 of a tick.
constexpr std::uint64_t kScale = 128;

std::uint64_t beat_length_scaled(const BarSegment& s)
{
    // The division leaves no remainder for a power of two up to 128: a beat of 1.5 ticks becomes
    // 192 units.
    return fm_limits::kTicksPerQuarter * 4 * kScale / s.denominator;
}

bool valid_denominator(std::int32_t d)
{
    return d >= 1 && d <= 128 && (d & (d - 1)) == 0;
}

bool starts_bar(const BarSegment& s, std::uint64_t time)
{
    return (time - s.start) * kScale % (beat_length_scaled(s) * s.numerator) == 0;
}

const BarSegment& segment_at(const BarMap& map, std::uint64_t time)
{
    auto after = std::upper_bound(map.segments.begin(), map.segments.end(), time,
                                  [](std::uint64_t t, const BarSegment& s) { return t < s.start; });
    // The search finds the first segment that starts after the time, so the one before it holds
    // the time. Stepping back needs a segment at 0.
    return *(after - 1);
}
}

BarPosition bar_position(const BarMap& map, std::uint64_t time)
{
    const BarSegment& s = segment_at(map, time);
    std::uint64_t beat = beat_length_scaled(s);
    std::uint64_t bar = beat * s.numerator;
    // In 4/4 with 48 ticks to the quarter, time 100 gives 12800 units against a beat of 6144 and a
    // bar of 24576: bar 1, beat 3, 4 ticks.
    std::uint64_t rel = (time - s.start) * kScale;
    BarPosition p;
    p.bar = s.first_bar + rel / bar;
    std::uint64_t within = rel % bar;
    p.beat = static_cast<std::uint32_t>(within / beat + 1);
    p.ticks = static_cast<std::uint32_t>(within % beat / kScale);
    return p;
}

std::string format_bar_position(const BarMap& map, std::uint64_t time)
{
    BarPosition p = bar_position(map, time);
    std::string text = std::to_string(p.bar) + ":" + std::to_string(p.beat);
    const BarSegment& s = segment_at(map, time);
    // The test uses scaled units because the ticks are rounded down: with beats of 1.5 ticks, time
    // 2 lies half a tick after beat 2 and is shown with "+0".
    if ((time - s.start) * kScale % beat_length_scaled(s) != 0)
        text += "+" + std::to_string(p.ticks);
    return text;
}

BarMap build_bar_map(const std::vector<ChannelPlayback>& channels)
{
    struct Signature {
        std::uint64_t time;
        std::uint32_t numerator, denominator;
    };
    std::vector<Signature> found;
    std::size_t events = 0;
    for (const ChannelPlayback& channel : channels)
        events += channel.events.size();
    found.reserve(events);
    for (const ChannelPlayback& channel : channels)
        for (const PlayedEvent& e : channel.events)
            if (e.kind == PlayedKind::TimeSignature && e.value > 0 && valid_denominator(e.value2))
                found.push_back({e.time, static_cast<std::uint32_t>(e.value), static_cast<std::uint32_t>(e.value2)});
    // A stable sort keeps signatures of the same time in channel order, so the last channel's one
    // wins below.
    std::stable_sort(found.begin(), found.end(),
                     [](const Signature& a, const Signature& b) { return a.time < b.time; });

    BarMap map;
    map.segments.reserve(found.size() + 1);
    map.segments.push_back(BarSegment());
    for (const Signature& sig : found) {
        BarSegment next;
        next.start = sig.time;
        next.numerator = sig.numerator;
        next.denominator = sig.denominator;
        BarSegment& last = map.segments.back();
        // A signature at the start of the last segment replaces it and keeps its bar number. This
        // is also how one at time 0 takes the place of the default 4/4.
        if (last.start == sig.time) {
            next.first_bar = last.first_bar;
            last = next;
            continue;
        }
        BarPosition p = bar_position(map, sig.time);
        // With bars of 192 ticks, a signature at 384 starts bar 3 as expected; one at 240 falls
        // inside bar 2, and its new bar is number 3 as well.
        next.first_bar = starts_bar(last, sig.time) ? p.bar : p.bar + 1;
        map.segments.push_back(next);
    }
    return map;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> bar_lines(const BarMap& map, std::uint64_t end,
                                                               std::uint64_t min_spacing)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lines;
    for (std::size_t i = 0; i < map.segments.size(); ++i) {
        const BarSegment& s = map.segments[i];
        std::uint64_t limit = i + 1 < map.segments.size() ? map.segments[i + 1].start : end;
        std::uint64_t bar_scaled = beat_length_scaled(s) * s.numerator;
        // Rounds up to whole bars: a spacing of 500 ticks over bars of 192 gives every third bar.
        // A spacing of 0 gives 0 here, which the maximum raises to 1.
        std::uint64_t every = std::max<std::uint64_t>(1, (min_spacing * kScale + bar_scaled - 1) / bar_scaled);
        std::uint64_t bar = s.first_bar;
        // Stepping in scaled units keeps rounding from adding up over many bars.
        for (std::uint64_t t = s.start * kScale; t < std::min(limit, end) * kScale; t += bar_scaled * every, bar += every)
            lines.push_back({t / kScale, bar});
    }
    return lines;
}
