/*
 * Keeps the tempo and meter points of a song and turns ticks into bars, beats and seconds. Points
 * are added in any order; finish_timeline then sorts them, puts a default at tick 0 where none
 * stands and works out each point's first bar and seconds. The lookups search for the last point
 * at or before a tick, so they may be called only after that.
 */
#include "compare/song_timeline.h"

#include <algorithm>

namespace {
// With a division of 480, a denominator of 8 gives 240 ticks. At least 1 is returned because
// callers divide by it.
std::int64_t beat_ticks(const SongTimeline& t, const MeterPoint& m)
{
    return std::max<std::int64_t>(1, std::int64_t{t.division} * 4 / m.denominator);
}

std::int64_t bar_ticks(const SongTimeline& t, const MeterPoint& m)
{
    return beat_ticks(t, m) * m.numerator;
}

// The step back from the search result needs a point at tick 0; without one it would leave the
// vector.
template <typename Point>
const Point& point_at(const std::vector<Point>& points, std::int64_t tick)
{
    tick = std::max<std::int64_t>(tick, 0);
    auto after = std::upper_bound(points.begin(), points.end(), tick,
                                  [](std::int64_t value, const Point& p) { return value < p.tick; });
    return *(after - 1);
}
}

void add_tempo(SongTimeline& t, std::int64_t tick, std::int64_t microseconds)
{
    t.tempi.push_back({tick, microseconds});
}

void add_meter(SongTimeline& t, std::int64_t tick, int numerator, int exponent)
{
    if (numerator <= 0 || exponent < 0 || exponent > 7)
        return;
    t.meters.push_back({tick, 0, numerator, 1 << exponent});
}

void finish_timeline(SongTimeline& t)
{
    auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    // Stable sorting keeps points of one tick in the order they were added, so the last added
    // still wins.
    std::stable_sort(t.tempi.begin(), t.tempi.end(), by_tick);
    std::stable_sort(t.meters.begin(), t.meters.end(), by_tick);
    if (t.tempi.empty() || t.tempi.front().tick > 0)
        t.tempi.insert(t.tempi.begin(), TempoPoint{});
    if (t.meters.empty() || t.meters.front().tick > 0)
        t.meters.insert(t.meters.begin(), MeterPoint{});
    // Of several signatures at one tick the last counts.
    std::vector<MeterPoint> meters;
    for (const MeterPoint& m : t.meters) {
        if (!meters.empty() && meters.back().tick == m.tick)
            meters.back() = m;
        else
            meters.push_back(m);
    }
    meters.front().first_bar = 1;
    for (std::size_t i = 1; i < meters.size(); ++i) {
        const MeterPoint& before = meters[i - 1];
        const std::int64_t span = meters[i].tick - before.tick;
        const std::int64_t bar = bar_ticks(t, before);
        // Rounds up to whole bars: at division 480 in 4/4 a bar is 1920 ticks, so a signature at
        // 2400 cuts bar 2 short and starts bar 3.
        meters[i].first_bar = before.first_bar + (span + bar - 1) / bar;
    }
    t.meters = meters;
    for (std::size_t i = 1; i < t.tempi.size(); ++i) {
        const TempoPoint& before = t.tempi[i - 1];
        // Seconds add up from point to point, so the order matters: 960 ticks at 500000
        // microseconds and division 480 add 1 second.
        t.tempi[i].seconds = before.seconds + static_cast<double>(t.tempi[i].tick - before.tick) *
                                                  static_cast<double>(before.microseconds) / (1e6 * t.division);
    }
}

std::string bar_beat_tick(const SongTimeline& t, std::int64_t tick)
{
    tick = std::max<std::int64_t>(tick, 0);
    const MeterPoint& m = point_at(t.meters, tick);
    const std::int64_t rel = tick - m.tick;
    // At division 480 in 4/4, tick 2000 is 80 ticks into the second bar and gives 2:1:80.
    const std::int64_t bar = m.first_bar + rel / bar_ticks(t, m);
    const std::int64_t within = rel % bar_ticks(t, m);
    return std::to_string(bar) + ":" + std::to_string(within / beat_ticks(t, m) + 1) + ":" +
           std::to_string(within % beat_ticks(t, m));
}

double seconds_at(const SongTimeline& t, double tick)
{
    if (tick <= 0)
        return 0;
    auto after = std::upper_bound(t.tempi.begin(), t.tempi.end(), tick,
                                  [](double value, const TempoPoint& p) { return value < static_cast<double>(p.tick); });
    const TempoPoint& p = *(after - 1);
    return p.seconds + (tick - static_cast<double>(p.tick)) * static_cast<double>(p.microseconds) / (1e6 * t.division);
}

std::int64_t tempo_at(const SongTimeline& t, std::int64_t tick)
{
    return point_at(t.tempi, tick).microseconds;
}
