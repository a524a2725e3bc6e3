/*
 * Collects a track's start and end times into sorted lists and answers from them, by binary
 * search, how many channels are open at a tick. That count, together with the last tick the
 * converter can reach, gives the reason for a missing note. The lists are sorted once at the end
 * of the collection, and the lookups depend on that order.
 */
#include "compare/track_times.h"

#include <algorithm>

#include "compare/grid.h"
#include "output/format_limits.h"

TrackTimes track_times(const SongTrack& track, int division)
{
    TrackTimes t;
    for (const MelodicNote& n : track.notes) {
        t.note_starts.insert(grid_time(n.start, division));
        // A note without length holds no slot. Kept, it would count as ended at its own tick but
        // not yet as started, and lower the count there. A note with no end stays in, as open for
        // good.
        if (n.end >= 0 && n.end <= n.start)
            continue;
        t.starts.push_back(n.start);
        if (n.end >= 0)
            t.ends.push_back(n.end);
    }
    for (int key : track.drum_keys)
        for (const DrumHit& h : track.hits)
            if (h.key == key) {
                // Only the first hit matters, because a drum key's channel is counted as open from
                // then on.
                t.first_hits.push_back(h.start);
                break;
            }
    for (const DrumHit& h : track.hits)
        t.hit_starts.insert(grid_time(h.start, division));
    t.note_starts.seal();
    t.hit_starts.seal();
    std::sort(t.starts.begin(), t.starts.end());
    std::sort(t.ends.begin(), t.ends.end());
    std::sort(t.first_hits.begin(), t.first_hits.end());
    return t;
}

long channels_open_at(const TrackTimes& t, std::int64_t tick)
{
    auto before = [tick](const std::vector<std::int64_t>& v) {
        return static_cast<long>(std::lower_bound(v.begin(), v.end(), tick) - v.begin());
    };
    // An end exactly at the tick frees its channel, while a start at the tick is not counted yet.
    // With notes 0 to 10 and 5 to 20 and a drum key first hit at 3, tick 10 gives 2 - 1 + 1 = 2.
    const long ended = static_cast<long>(std::upper_bound(t.ends.begin(), t.ends.end(), tick) - t.ends.begin());
    return before(t.starts) - ended + before(t.first_hits);
}

std::string missing_reason(const TrackTimes& times, std::int64_t tick)
{
    if (tick > kLastCountableTick)
        return "past tick " + std::to_string(kLastCountableTick) + ", where the converter's time runs out";
    return channels_open_at(times, tick) >= fm_limits::kSlotsPerTrack ? "beyond the slots of the track" : std::string();
}
