/*
 * Takes song ticks to the output grid and measures spans of either kind of tick in milliseconds
 * through the song's tempo map.
 */
#include "compare/grid.h"

#include "output/format_limits.h"

std::uint64_t grid_time(std::int64_t tick, int division)
{
    if (tick <= 0)
        return 0;
    const std::int64_t scaled = tick * fm_limits::kTicksPerQuarter;
    std::int64_t q = scaled / division;
    // Strictly greater, so an exact half stays down: at division 96, tick 3 gives 144, quotient 1
    // and remainder 48, and the result is 1.
    if (scaled - q * division > division / 2)
        ++q;
    return static_cast<std::uint64_t>(q);
}

double exact_output_time(std::int64_t tick, int division)
{
    return static_cast<double>(tick) * fm_limits::kTicksPerQuarter / division;
}

double song_span_ms(const SongTimeline& timeline, std::int64_t from, std::int64_t to)
{
    return (seconds_at(timeline, static_cast<double>(to)) - seconds_at(timeline, static_cast<double>(from))) * 1000.0;
}

double output_span_ms(const SongTimeline& timeline, double from, double to)
{
    // seconds_at takes song ticks; at division 480 one output tick is 10 of them.
    const double scale = static_cast<double>(timeline.division) / fm_limits::kTicksPerQuarter;
    return (seconds_at(timeline, to * scale) - seconds_at(timeline, from * scale)) * 1000.0;
}
