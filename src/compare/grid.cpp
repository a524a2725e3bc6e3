#include "compare/grid.h"

#include "output/format_limits.h"

std::uint64_t grid_time(std::int64_t tick, int division)
{
    if (tick <= 0)
        return 0;
    const std::int64_t scaled = tick * fm_limits::kTicksPerQuarter;
    std::int64_t q = scaled / division;
    if (scaled - q * division > division / 2)
        ++q;
    return static_cast<std::uint64_t>(q);
}

double exact_output_time(std::int64_t tick, int division)
{
    return static_cast<double>(tick) * fm_limits::kTicksPerQuarter / division;
}

double output_ticks_ms(const SongTimeline& timeline, std::int64_t tick, double output_ticks)
{
    return output_ticks * static_cast<double>(tempo_at(timeline, tick)) / fm_limits::kTicksPerQuarter / 1000.0;
}
