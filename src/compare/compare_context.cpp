/*
 * Small lookups that the comparison's checks share: they turn a track and tick into a place for a
 * finding, find a track's output channel and measure time spans through the song's tempo map.
 */
#include "compare/compare_context.h"

#include "compare/grid.h"

Place place_of(const CompareContext& cx, const SongTrack& track, int midi_channel, std::int64_t tick)
{
    Place p;
    p.track = track.number;
    p.track_name = cx.song.track_names[static_cast<std::size_t>(track.number)];
    p.midi_channel = midi_channel;
    p.tick = tick;
    // A negative tick stands for no known time and leaves the bar position unset.
    if (tick >= 0)
        p.position = bar_beat_tick(cx.song.timeline, tick);
    return p;
}

int first_channel_of(const CompareContext& cx, const SongTrack& track)
{
    // Track numbers count from 1 here. A number of 0 wraps to the largest size_t, fails the bounds
    // test and gives -1.
    const std::size_t t = static_cast<std::size_t>(track.number - 1);
    return t < cx.assignment.of_track.size() && !cx.assignment.of_track[t].empty() ? cx.assignment.of_track[t].front()
                                                                                   : -1;
}

double written_ms(const CompareContext& cx, std::int64_t from, std::int64_t to)
{
    return song_span_ms(cx.song.timeline, from, to);
}

double played_ms(const CompareContext& cx, double from, double to)
{
    return output_span_ms(cx.song.timeline, from, to);
}

int division_of(const CompareContext& cx)
{
    return cx.song.layout.division;
}

bool next_note_starts_at(const OutputChannel& channel, std::size_t index, std::uint64_t time)
{
    // The last note of a channel has no successor, so the answer for it is false.
    return index + 1 < channel.notes.size() && channel.notes[index + 1].start == time;
}
