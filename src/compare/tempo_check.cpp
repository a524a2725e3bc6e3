/*
 * Matches the tempo changes of the song against the tempi in the output and fills the report with
 * the result. For each song track it walks the tempo events beside the tempi of that track's first
 * assigned channel, both in time order, and records a line for a match or an unexplained finding
 * otherwise. The channel assignment must therefore be filled in before the check runs. The lines
 * are then sorted by tick and the two total lengths are computed.
 */
#include "compare/tempo_check.h"

#include <algorithm>

#include "compare/grid.h"
#include "rzk/song.h"

namespace {
// The tempo value the track's first channel carries at `time`, from `next` on;
// -1 when it carries none there.
int played_value(const OutputChannel* first, std::size_t& next, std::uint64_t time)
{
    if (!first)
        return -1;
    // The position is kept between calls, so the times asked for must not go backwards; entries
    // passed over here are not looked at again.
    while (next < first->tempi.size() && first->tempi[next].time < time)
        ++next;
    if (next >= first->tempi.size() || first->tempi[next].time != time)
        return -1;
    // Taking the entry uses it up, so two tempo changes on one grid time are paired with two
    // successive entries.
    return first->tempi[next++].value;
}

void check_track(CompareContext& cx, std::size_t t)
{
    const SongTrack& track = cx.song.tracks[t];
    const std::vector<int>& channels = cx.assignment.of_track[t];
    const OutputChannel* first = channels.empty() ? nullptr : &cx.output.channels[static_cast<std::size_t>(channels[0])];
    std::size_t next = 0;
    for (const SlotZeroEvent& z : track.slot_zero) {
        if (z.kind != SlotZeroKind::Tempo)
            continue;
        TempoLine line;
        line.place = place_of(cx, track, 0, z.tick);
        // 500000 microseconds per quarter note give 120; a zero tempo gives 0 instead of a
        // division by zero.
        line.written_bpm = z.tempo > 0 ? 60000000.0 / static_cast<double>(z.tempo) : 0;
        line.value = played_value(first, next, grid_time(z.tick, division_of(cx)));
        if (line.value < 0) {
            Finding f;
            f.place = line.place;
            f.what = "a tempo change that the output does not carry";
            cx.report.unexplained.add(f);
            continue;
        }
        line.played_bpm = tempo_bpm(static_cast<std::uint16_t>(line.value));
        cx.report.tempo.push_back(line);
    }
}
}

void check_tempo(CompareContext& cx)
{
    for (std::size_t t = 0; t < cx.song.tracks.size(); ++t)
        check_track(cx, t);
    // Lines were added track by track; the stable sort keeps that track order among lines of one
    // tick.
    std::stable_sort(cx.report.tempo.begin(), cx.report.tempo.end(),
                     [](const TempoLine& a, const TempoLine& b) { return a.place.tick < b.place.tick; });
    std::int64_t end = 0;
    for (const SongTrack& track : cx.song.tracks)
        end = std::max(end, track.end);
    cx.report.song_seconds = seconds_at(cx.song.timeline, end);
    cx.report.output_seconds = output_seconds(output_tempo(cx.output), output_length(cx.output));
}
