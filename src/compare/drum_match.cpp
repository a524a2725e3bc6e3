#include "compare/drum_match.h"

#include <algorithm>

#include "compare/grid.h"
#include "compare/track_times.h"
#include "engine/drum_notes.h"
#include "output/format_limits.h"
#include "smf/midi_rules.h"

namespace {
// The channel of each drum key: the next drum channel, in slot order, whose
// drum voice has the key's pitch.
std::vector<int> channels_of_keys(const SongTrack& track, const TrackOutput& out)
{
    std::vector<int> of_key(track.drum_keys.size(), -1);
    std::size_t next = 0;
    for (std::size_t k = 0; k < track.drum_keys.size(); ++k) {
        for (std::size_t c = next; c < out.channels.size(); ++c)
            if (out.channels[c]->drum && out.channels[c]->drum_pitch == midi::drum_key_pitch(track.drum_keys[k])) {
                of_key[k] = static_cast<int>(c);
                next = c + 1;
                break;
            }
    }
    return of_key;
}

// The longest a hit can sound on the track's first channel: a tempo, a time
// signature or a name written there rests it.
std::uint64_t cut_on_first_channel(const CompareContext& cx, const SongTrack& track, std::uint64_t start,
                                   std::uint64_t end)
{
    for (const SlotZeroEvent& z : track.slot_zero) {
        const std::uint64_t at = grid_time(z.tick, division_of(cx));
        if (at > start && at < end)
            end = at;
    }
    return end;
}

Finding hit_finding(const CompareContext& cx, const SongTrack& track, const DrumHit& h)
{
    Finding f;
    f.place = place_of(cx, track, h.channel, h.start);
    f.key = h.key;
    f.drum = true;
    f.program = h.program;
    f.roll.channel = first_channel_of(cx, track);
    f.roll.start = static_cast<std::int64_t>(grid_time(h.start, division_of(cx)));
    f.roll.end = f.roll.start;
    f.roll.pitch = midi::drum_key_pitch(h.key);
    return f;
}

// The played note of a channel that starts at `start`, not yet accounted.
int note_at(const TrackOutput& out, std::size_t channel, std::uint64_t start)
{
    const std::vector<PlayedNote>& notes = out.channels[channel]->notes;
    auto at = std::lower_bound(notes.begin(), notes.end(), start,
                               [](const PlayedNote& n, std::uint64_t s) { return n.start < s; });
    for (; at != notes.end() && at->start == start; ++at) {
        const std::size_t i = static_cast<std::size_t>(at - notes.begin());
        if (!out.accounted[channel][i])
            return static_cast<int>(i);
    }
    return -1;
}

// A melodic note put on the hit's channel ends it; when it comes so much
// later that the time to it is written as a long rest, the hit takes the
// rest's first 192 ticks.
std::string shared_channel_reason(const OutputChannel& channel, std::size_t i, std::uint64_t next_hit)
{
    const PlayedNote& p = channel.notes[i];
    if (next_note_starts_at(channel, i, p.start + p.length))
        return "a melodic note of its track, put on its output channel, ends it";
    if (p.length == static_cast<std::uint64_t>(fm_limits::kLongestLength) && i + 1 < channel.notes.size() &&
        channel.notes[i + 1].start < next_hit)
        return "a melodic note of its track, put on its output channel much later, makes the time to it one long rest, "
               "whose first 192 ticks the hit takes";
    return std::string();
}

void match_hit(CompareContext& cx, const SongTrack& track, const TrackTimes& times, TrackOutput& out,
               std::size_t channel, const DrumHit& h, const DrumHit* next)
{
    const int division = division_of(cx);
    const std::uint64_t start = grid_time(h.start, division);
    if (next && grid_time(next->start, division) == start) {
        Finding f = hit_finding(cx, track, h);
        f.reason = "hit again at the tick it started";
        cx.report.missing.add(f);
        return;
    }
    const int i = note_at(out, channel, start);
    if (i < 0) {
        Finding f = hit_finding(cx, track, h);
        // Melodic notes take the first channel that sounds no melodic note,
        // the drum channels too.
        f.reason = times.note_starts.count(start) ? "a melodic note of its track, put on its output channel at the "
                                                       "tick it starts, takes its place"
                                                  : missing_reason(times, h.start);
        if (f.reason.empty()) {
            f.what = "missing";
            cx.report.unexplained.add(f);
        }
        cx.report.missing.add(f);
        return;
    }
    out.accounted[channel][static_cast<std::size_t>(i)] = true;
    if (!next)
        return;   // the last hit of its key stays open to the end of the track
    std::uint64_t end = std::min<std::uint64_t>(start + kDrumHitLength, grid_time(next->start, division));
    if (channel == 0)
        end = cut_on_first_channel(cx, track, start, end);
    const PlayedNote& p = out.channels[channel]->notes[static_cast<std::size_t>(i)];
    const std::uint64_t written_end = h.end >= 0 ? grid_time(h.end, division) : end + 1;
    if (p.start + p.length == end) {
        if (written_end != end)
            ++cx.report.drum_hits_at_hit_length;
        return;
    }
    Finding f = hit_finding(cx, track, h);
    f.written_ms = played_ms(cx, static_cast<double>(start), static_cast<double>(end));
    f.played_ms = played_ms(cx, static_cast<double>(p.start), static_cast<double>(p.start + p.length));
    f.reason = shared_channel_reason(*out.channels[channel], static_cast<std::size_t>(i),
                                     grid_time(next->start, division));
    if (!f.reason.empty()) {
        cx.report.length.add(f);
        return;
    }
    f.what = "drum hit of another length";
    cx.report.unexplained.add(f);
}
}

void match_drum_hits(CompareContext& cx, std::size_t t, TrackOutput& out)
{
    const SongTrack& track = cx.song.tracks[t];
    const std::vector<int> of_key = channels_of_keys(track, out);
    const TrackTimes times = track_times(track, division_of(cx));
    for (std::size_t k = 0; k < track.drum_keys.size(); ++k) {
        std::vector<const DrumHit*> hits;
        for (const DrumHit& h : track.hits)
            if (h.key == track.drum_keys[k])
                hits.push_back(&h);
        for (std::size_t i = 0; i < hits.size(); ++i) {
            if (of_key[k] < 0) {
                Finding f = hit_finding(cx, track, *hits[i]);
                f.what = "no output channel plays this drum key";
                cx.report.unexplained.add(f);
                continue;
            }
            match_hit(cx, track, times, out, static_cast<std::size_t>(of_key[k]), *hits[i],
                      i + 1 < hits.size() ? hits[i + 1] : nullptr);
        }
    }
}
