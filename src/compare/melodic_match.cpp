#include "compare/melodic_match.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "compare/grid.h"
#include "compare/octaves.h"
#include "output/format_limits.h"

namespace {
constexpr std::uint64_t kMoveSearch = 48;   // a quarter note each way

// A song note as the converter takes it.
struct Expected {
    const MelodicNote* note = nullptr;
    int octave = 1;
    int folded = 0;
    int pitch = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;       // the written end on the grid (the track's end when there is none)
    const char* held = nullptr;  // why the converter never releases it
};

struct Candidate {
    std::size_t channel = 0;
    std::size_t note = 0;
};

using NoteIndex = std::map<std::pair<int, std::uint64_t>, std::vector<Candidate>>;

const PlayedNote& played(const TrackOutput& out, const Candidate& c)
{
    return out.channels[c.channel]->notes[c.note];
}

NoteIndex index_notes(const TrackOutput& out)
{
    NoteIndex index;
    for (std::size_t c = 0; c < out.channels.size(); ++c)
        for (std::size_t i = 0; i < out.channels[c]->notes.size(); ++i)
            if (!out.accounted[c][i])
                index[{out.channels[c]->notes[i].pitch, out.channels[c]->notes[i].start}].push_back({c, i});
    return index;
}

int octave_of(const CompareContext& cx, int program)
{
    return program >= 0 && program < static_cast<int>(cx.octave.size()) ? cx.octave[static_cast<std::size_t>(program)]
                                                                         : 1;
}

const char* held_reason(const CompareContext& cx, const MelodicNote& n, int folded)
{
    if (n.end < 0)
        return "no note-off releases it";
    if (n.off_on_drums)
        return "its note-off falls on the drum part, which passes note-offs over";
    if (fold_key(n.key, octave_of(cx, n.program_off)) != folded)
        return "its note-off folds onto another key under the program changed since";
    return nullptr;
}

Expected expect(const CompareContext& cx, const SongTrack& track, const MelodicNote& n)
{
    Expected e;
    e.note = &n;
    e.octave = octave_of(cx, n.program_on);
    e.folded = fold_key(n.key, e.octave);
    e.pitch = note_byte(e.folded, e.octave);
    e.start = grid_time(n.start, division_of(cx));
    e.end = grid_time(n.end >= 0 ? n.end : track.end, division_of(cx));
    e.held = held_reason(cx, n, e.folded);
    return e;
}

Finding note_finding(const CompareContext& cx, const SongTrack& track, const MelodicNote& n)
{
    Finding f;
    f.place = place_of(cx, track, n.channel, n.start);
    f.key = n.key;
    f.program = n.program_on;
    return f;
}

bool off_grid(std::int64_t tick, int division)
{
    return tick * 48 % division != 0;
}

// The first candidate at the note's pitch and start, one that ends as written first.
bool take_exact(NoteIndex& index, const TrackOutput& out, const Expected& e, Candidate& found)
{
    auto at = index.find({e.pitch, e.start});
    if (at == index.end() || at->second.empty())
        return false;
    std::vector<Candidate>& list = at->second;
    std::size_t pick = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (played(out, list[i]).start + played(out, list[i]).length == e.end) {
            pick = i;
            break;
        }
    found = list[pick];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
    return true;
}

// The nearest note of the pitch that starts within a quarter note.
bool take_moved(NoteIndex& index, const TrackOutput& out, const Expected& e, Candidate& found)
{
    auto best = index.end();
    std::size_t best_i = 0;
    std::uint64_t best_distance = kMoveSearch + 1;
    const std::uint64_t from = e.start > kMoveSearch ? e.start - kMoveSearch : 0;
    for (auto it = index.lower_bound({e.pitch, from}); it != index.end() && it->first.first == e.pitch &&
                                                       it->first.second <= e.start + kMoveSearch;
         ++it)
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            const std::uint64_t start = played(out, it->second[i]).start;
            const std::uint64_t d = start > e.start ? start - e.start : e.start - start;
            if (d < best_distance) {
                best_distance = d;
                best = it;
                best_i = i;
            }
        }
    if (best == index.end())
        return false;
    found = best->second[best_i];
    best->second.erase(best->second.begin() + static_cast<std::ptrdiff_t>(best_i));
    return true;
}

// Notes of one folded key that overlap, one after the other: the converter
// gives each note-off to the first channel sounding the key, so any note of
// the group may end at any of the group's note-offs.
struct SameKeyGroup {
    std::size_t notes = 0;
    std::set<std::uint64_t> ends;   // the note-offs, on the grid
};

struct TrackMatch {
    CompareContext& cx;
    const SongTrack& track;
    const TrackTimes& times;
    TrackOutput& out;
    NoteIndex index;
    std::vector<SameKeyGroup> groups;
    std::map<const MelodicNote*, std::size_t> group_of;
    std::set<std::pair<int, std::uint64_t>> starts;   // pitch and start of every note
    std::set<std::uint64_t> refreshes;                // output times of the track's refreshes
    // By pitch: the notes accounted for in the first pass, by start.
    std::map<int, std::vector<std::pair<std::uint64_t, std::uint64_t>>> placed;
};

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

// A note that restarts its key at the very tick the note before it ends,
// where a controller change or a pitch bend sends the channel's note again:
// the new note byte lasts no time and the tie of the refresh joins the two.
bool tied_on(const TrackMatch& m, std::uint64_t time)
{
    return m.refreshes.count(time) > 0;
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
    auto at = m.group_of.find(e.note);
    if (at == m.group_of.end())
        return false;
    const SameKeyGroup& g = m.groups[at->second];
    return g.notes >= 2 && g.ends.count(end) > 0;
}

void group_same_keys(TrackMatch& m, const std::vector<Expected>& expected)
{
    // By folded key: the group, and the place of its latest note-off so far.
    std::map<int, std::pair<std::size_t, std::int64_t>> open;
    for (const Expected& e : expected) {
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
        m.group_of[e.note] = at->second.first;
    }
}

// A time signature or a name on the track's first channel rests it: the
// note sounding there stops, and is sounded again by the ties after it.
std::string cut_reason(TrackMatch& m, const Expected& e, const Candidate& c, std::uint64_t played_end)
{
    if (c.channel != 0)
        return std::string();
    for (const SlotZeroEvent& z : m.track.slot_zero) {
        if (z.kind == SlotZeroKind::Tempo || grid_time(z.tick, division_of(m.cx)) != played_end)
            continue;
        for (std::size_t i = 0; i < m.out.channels[0]->notes.size(); ++i) {
            const PlayedNote& again = m.out.channels[0]->notes[i];
            if (!m.out.accounted[0][i] && again.pitch == e.pitch && again.start >= played_end && again.start < e.end)
                m.out.accounted[0][i] = true;
        }
        return z.kind == SlotZeroKind::Name ? "cut by the track's name, written on its channel"
                                            : "cut by a time signature, written on its channel";
    }
    return std::string();
}

// A drum hit of the track starts at this output time.
bool drum_hit_at(const TrackMatch& m, std::uint64_t time)
{
    return m.times.hit_starts.count(time) > 0;
}

std::string length_reason(TrackMatch& m, const Expected& e, const Candidate& c, std::uint64_t played_end)
{
    const OutputChannel& channel = *m.out.channels[c.channel];
    if (channel.drum && played_end < e.end && next_note_starts_at(channel, c.note, played_end))
        return "put on a drum channel of its track (a melodic note takes the first channel sounding none), where "
               "the next hit ends it";
    if (e.held)
        return std::string("left sounding to the end of its track: ") + e.held;
    if (e.folded == 0)
        return "a folded key of 0 leaves its channel free for the next note";
    if (same_key_twice(m, e, played_end))
        return "same key twice: a note-off ends the first channel that sounds its key";
    if (played_end > e.end && m.starts.count({e.pitch, e.end}) && tied_on(m, e.end))
        return "the next note of its key starts where it ends, with a controller change that ties the two";
    if (e.note->start > kLastCountableTick || e.note->end > kLastCountableTick)
        return "past tick " + std::to_string(kLastCountableTick) + ", where the converter's time runs out";
    return cut_reason(m, e, c, played_end);
}

void check_end(TrackMatch& m, const Expected& e, const Candidate& c)
{
    const PlayedNote& p = played(m.out, c);
    const std::uint64_t played_end = p.start + p.length;
    CompareContext& cx = m.cx;
    if (played_end == e.end && !e.held) {
        if (off_grid(e.note->start, division_of(cx)) || off_grid(e.note->end, division_of(cx)))
            ++cx.report.moved_within_grid;
        return;
    }
    Finding f = note_finding(cx, m.track, *e.note);
    f.written_ms = ms_at(cx, e.note->start, static_cast<double>(e.end - e.start));
    f.played_ms = ms_at(cx, e.note->start, static_cast<double>(p.length));
    f.reason = length_reason(m, e, c, played_end);
    if (!f.reason.empty()) {
        if (played_end != e.end)
            cx.report.length.add(f);
        return;
    }
    f.start_moved = false;
    f.shift_ms = f.played_ms - f.written_ms;
    cx.report.moved.add(f);
    f.what = "end moved";
    cx.report.unexplained.add(f);
}

// Why a note has no note of its own in the output; empty when it cannot be told.
std::string absence_reason(const TrackMatch& m, const Expected& e)
{
    if (e.folded == 0)
        return "a folded key of 0";
    if (same_key_twice(m, e, e.start))
        return "same key twice: the note-off of an earlier note of its key ends it at the tick it starts";
    if (joined_to_note_before(m, e))
        return "tied to the note before it: it restarts its key where that note ends, with a controller change";
    if (drum_hit_at(m, e.start))
        return "put on a drum channel of its track and hit over at the tick it starts";
    return missing_reason(m.times, e.note->start);
}

void report_missing(TrackMatch& m, const Expected& e, const std::string& reason)
{
    Finding f = note_finding(m.cx, m.track, *e.note);
    f.reason = reason;
    if (f.reason.empty()) {
        f.what = "missing";
        m.cx.report.unexplained.add(f);
    }
    m.cx.report.missing.add(f);
}

void report_moved(TrackMatch& m, const Expected& e, const Candidate& c)
{
    Finding f = note_finding(m.cx, m.track, *e.note);
    const double shift = static_cast<double>(played(m.out, c).start) - exact_output_time(e.note->start, division_of(m.cx));
    f.shift_ms = ms_at(m.cx, e.note->start, shift);
    if (e.note->start > kLastCountableTick)
        f.reason = "past tick " + std::to_string(kLastCountableTick) + ", where the converter's time runs out";
    m.cx.report.moved.add(f);
    if (f.reason.empty()) {
        f.what = "start moved";
        m.cx.report.unexplained.add(f);
    }
}

void report_folded(TrackMatch& m, const Expected& e)
{
    if (e.folded == e.note->key)
        return;
    Finding f = note_finding(m.cx, m.track, *e.note);
    f.octaves = (e.folded - e.note->key) / 12;
    m.cx.report.folded.add(f);
}

// The first pass: notes at their place. False for a note still to be found.
bool match_in_place(TrackMatch& m, const Expected& e)
{
    report_folded(m, e);
    if (!e.held && e.start == e.end) {
        Finding f = note_finding(m.cx, m.track, *e.note);
        f.reason = "released at the tick it started";
        m.cx.report.missing.add(f);
        return true;
    }
    Candidate c;
    if (!take_exact(m.index, m.out, e, c))
        return false;
    m.out.accounted[c.channel][c.note] = true;
    check_end(m, e, c);
    return true;
}

// The second pass, over the notes not found in place: explained as missing,
// else found moved, else missing.
void match_elsewhere(TrackMatch& m, const Expected& e)
{
    const std::string reason = absence_reason(m, e);
    Candidate c;
    if (reason.empty() && take_moved(m.index, m.out, e, c)) {
        m.out.accounted[c.channel][c.note] = true;
        report_moved(m, e, c);
    } else {
        report_missing(m, e, reason);
    }
}
}

std::string missing_reason(const TrackTimes& times, std::int64_t tick)
{
    if (tick > kLastCountableTick)
        return "past tick " + std::to_string(kLastCountableTick) + ", where the converter's time runs out";
    return channels_open_at(times, tick) >= fm_limits::kSlotsPerTrack ? "beyond the slots of the track" : std::string();
}

void match_melodic_notes(CompareContext& cx, std::size_t t, TrackOutput& out)
{
    const SongTrack& track = cx.song.tracks[t];
    const TrackTimes times = track_times(track, division_of(cx));
    TrackMatch m{cx, track, times, out, index_notes(out), {}, {}, {}, {}, {}};
    std::vector<Expected> expected;
    expected.reserve(track.notes.size());
    for (const MelodicNote& n : track.notes) {
        expected.push_back(expect(cx, track, n));
        m.starts.insert({expected.back().pitch, expected.back().start});
    }
    group_same_keys(m, expected);
    for (std::int64_t tick : track.refreshes)
        m.refreshes.insert(grid_time(tick, division_of(cx)));
    std::vector<const Expected*> left;
    for (const Expected& e : expected)
        if (!match_in_place(m, e))
            left.push_back(&e);
    index_placed(m);
    for (const Expected* e : left)
        match_elsewhere(m, *e);
}
