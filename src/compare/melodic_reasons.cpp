#include "compare/melodic_reasons.h"

#include <algorithm>
#include <cstdint>

#include "compare/grid.h"
#include "compare/ignored_events.h"
#include "output/format_limits.h"

const char* const kSameKeyTwice = "same key twice: a note-off ends the first output channel that sounds its key";

namespace {
// A note that restarts its key at the very tick the note before it ends,
// where a controller change or a pitch bend sends the channel's note again:
// the new note byte lasts no time and the tie of the refresh joins the two.
bool tied_on(const TrackMatch& m, std::uint64_t time)
{
    return m.refreshes.count(time) > 0;
}

// The first event at an output time that sends the sounding notes again:
// "a pitch bend", "a change of controller 7 (volume)".
std::string refresh_event(const TrackMatch& m, std::uint64_t time)
{
    const std::vector<Refresh>& all = m.track.refreshes;
    const int division = division_of(m.cx);
    auto at = std::lower_bound(all.begin(), all.end(), time,
                               [&](const Refresh& r, std::uint64_t t) { return grid_time(r.tick, division) < t; });
    if (at == all.end() || grid_time(at->tick, division) != time)
        return "a controller change";
    return at->controller < 0 ? "a pitch bend" : "a change of " + controller_text(at->controller);
}

// A note that another one of its key starts inside, as one note on a channel.
bool joined_to_note_before(const TrackMatch& m, const Expected& e)
{
    if (!tied_on(m, e.start))
        return false;
    auto at = m.placed.find(e.pitch);
    if (at == m.placed.end())
        return false;
    // The notes of the pitch that start before it, the latest first; a track
    // has at most so many channels that could still sound.
    const auto& notes = at->second;
    auto it = std::lower_bound(notes.begin(), notes.end(), std::make_pair(e.start, std::uint64_t{0}));
    for (int looked = 0; it != notes.begin() && looked < fm_limits::kSlotsPerTrack; ++looked)
        if ((--it)->second > e.start)
            return true;
    return false;
}

bool same_key_twice(const TrackMatch& m, const Expected& e, std::uint64_t end)
{
    const SameKeyGroup& g = m.groups[m.group_of[static_cast<std::size_t>(e.note - m.track.notes.data())]];
    return g.notes >= 2 && g.ends.count(end) > 0;
}

// A time signature or a name on the track's first channel rests it: the
// note sounding there stops, and is sounded again by the ties after it.
// The event that cuts a note played to `played_end`, or nullptr.
const SlotZeroEvent* cutting_event(const TrackMatch& m, const Candidate& c, std::uint64_t played_end)
{
    if (c.channel != 0)
        return nullptr;
    for (const SlotZeroEvent& z : m.track.slot_zero)
        if (z.kind != SlotZeroKind::Tempo && grid_time(z.tick, division_of(m.cx)) == played_end)
            return &z;
    return nullptr;
}

// The notes that sound a cut note again, from the cut to its written end,
// are that note: they are accounted for, not reported on their own.
void account_sounded_again(TrackMatch& m, const Expected& e, std::uint64_t played_end)
{
    for (std::size_t i = 0; i < m.out.channels[0]->notes.size(); ++i) {
        const PlayedNote& again = m.out.channels[0]->notes[i];
        if (!m.out.accounted[0][i] && again.pitch == e.pitch && again.start >= played_end && again.start < e.end)
            m.out.accounted[0][i] = true;
    }
}

// A drum hit of the track starts at this output time.
bool drum_hit_at(const TrackMatch& m, std::uint64_t time)
{
    return m.times.hit_starts.count(time) > 0;
}
}

void index_placed(TrackMatch& m)
{
    for (std::size_t c = 0; c < m.out.channels.size(); ++c)
        for (std::size_t i = 0; i < m.out.channels[c]->notes.size(); ++i)
            if (m.out.accounted[c][i]) {
                const PlayedNote& p = m.out.channels[c]->notes[i];
                m.placed[p.pitch].push_back({p.start, p.start + p.length});
            }
    for (auto& entry : m.placed)
        std::sort(entry.second.begin(), entry.second.end());
}

void group_same_keys(TrackMatch& m)
{
    // By folded key: the group, and the place of its latest note-off so far.
    std::map<int, std::pair<std::size_t, std::int64_t>> open;
    m.group_of.resize(m.track.notes.size());
    for (const MelodicNote& n : m.track.notes) {
        const Expected e = expect(m.cx, m.track, n);
        const std::int64_t end = e.note->end >= 0 ? e.note->end : m.track.end;
        const std::int64_t off = e.note->off_order >= 0 ? e.note->off_order : INT64_MAX;
        auto at = open.find(e.folded);
        if (at == open.end() || e.note->on_order > at->second.second) {
            m.groups.push_back({});
            at = open.insert_or_assign(e.folded, std::make_pair(m.groups.size() - 1, off)).first;
        }
        at->second.second = std::max(at->second.second, off);
        SameKeyGroup& g = m.groups[at->second.first];
        ++g.notes;
        g.ends.insert(grid_time(end, division_of(m.cx)));
        m.group_of[static_cast<std::size_t>(e.note - m.track.notes.data())] = at->second.first;
    }
}

std::string length_reason(TrackMatch& m, const Expected& e, const Candidate& c, std::uint64_t played_end)
{
    const OutputChannel& channel = *m.out.channels[c.channel];
    if (channel.drum && played_end < e.end && next_note_starts_at(channel, c.note, played_end))
        return "put on a drum output channel of its track (a melodic note takes the first output channel sounding "
               "none), where the next hit ends it";
    if (e.held)
        return std::string("left sounding to the end of its track: ") + e.held;
    if (e.folded == 0)
        return "a folded key of 0 leaves its output channel free for the next note";
    if (same_key_twice(m, e, played_end))
        return kSameKeyTwice;
    if (played_end > e.end && m.starts.count({e.pitch, e.end}) && tied_on(m, e.end))
        return "the next note of its key starts where it ends, with " + refresh_event(m, e.end) +
               " there that ties the two";
    if (e.note->start > kLastCountableTick || e.note->end > kLastCountableTick)
        return "past tick " + std::to_string(kLastCountableTick) + ", where the converter's time runs out";
    const SlotZeroEvent* cut = cutting_event(m, c, played_end);
    if (!cut)
        return std::string();
    account_sounded_again(m, e, played_end);
    return cut->kind == SlotZeroKind::Name ? "cut by the track's name, written on its output channel"
                                           : "cut by a time signature, written on its output channel";
}

std::string absence_reason(const TrackMatch& m, const Expected& e)
{
    if (e.folded == 0)
        return "a folded key of 0";
    if (same_key_twice(m, e, e.start))
        return "same key twice: the note-off of an earlier note of its key ends it at the tick it starts";
    if (joined_to_note_before(m, e))
        return "tied to the note before it: it restarts its key where that note ends, with " +
               refresh_event(m, e.start) + " there";
    if (drum_hit_at(m, e.start))
        return "put on a drum output channel of its track and hit over at the tick it starts";
    return missing_reason(m.times, e.note->start);
}
