/*
 * Pairs each melodic note of a track with a played note in two passes. The first takes notes at
 * their exact pitch and start and checks where they end; the second takes the notes left over,
 * which are explained as absent, found nearby or reported missing. Both passes draw on one sorted
 * index, where a played note can be taken once, and mark their finds in the track's accounted
 * flags. The second pass relies on the first being complete, because its reasons look at the notes
 * already placed.
 */
#include "compare/melodic_match.h"

#include <algorithm>
#include <cstdint>

#include "compare/grid.h"
#include "compare/melodic_reasons.h"
#include "compare/octaves.h"
#include "output/format_limits.h"
#include "smf/midi_rules.h"

namespace {
constexpr std::uint64_t kMoveSearch = fm_limits::kTicksPerQuarter;   // a quarter note each way

NoteIndex index_notes(const TrackOutput& out)
{
    NoteIndex index;
    std::size_t count = 0;
    for (const auto& marks : out.accounted)
        count += static_cast<std::size_t>(std::count(marks.begin(), marks.end(), false));
    index.reserve(count);
    for (std::size_t c = 0; c < out.channels.size(); ++c)
        for (std::size_t i = 0; i < out.channels[c]->notes.size(); ++i)
            if (!out.accounted[c][i])
                index.push_back({out.channels[c]->notes[i].start, static_cast<std::uint32_t>(i),
                                 static_cast<std::uint8_t>(c), out.channels[c]->notes[i].pitch, false});
    // Pitch and start lead because the searches below bisect on them; channel and note break ties,
    // so equal notes are tried from the lowest channel up.
    std::sort(index.begin(), index.end(), [](const IndexedNote& a, const IndexedNote& b) {
        if (a.pitch != b.pitch)
            return a.pitch < b.pitch;
        if (a.start != b.start)
            return a.start < b.start;
        return a.channel != b.channel ? a.channel < b.channel : a.note < b.note;
    });
    return index;
}

// The first entry of the index at or after a pitch and start.
NoteIndex::iterator first_at(NoteIndex& index, int pitch, std::uint64_t start)
{
    // Compares only pitch and start, the leading part of the sort order, so it lands on the lowest
    // channel among equal notes.
    return std::lower_bound(index.begin(), index.end(), std::make_pair(pitch, start),
                            [](const IndexedNote& n, const std::pair<int, std::uint64_t>& at) {
                                return n.pitch != at.first ? n.pitch < at.first : n.start < at.second;
                            });
}

Candidate candidate_of(const IndexedNote& n)
{
    return {n.channel, n.note};
}

// A program outside the table, a negative one included, gets an octave shift of 1.
int octave_of(const CompareContext& cx, int program)
{
    return program >= 0 && program < static_cast<int>(cx.octave.size()) ? cx.octave[static_cast<std::size_t>(program)]
                                                                         : 1;
}

// Returns nullptr for a note that its own note-off releases. The missing end is tested first,
// since the later tests concern a note-off that exists.
const char* held_reason(const CompareContext& cx, const MelodicNote& n, int folded)
{
    if (n.end < 0)
        return n.written_end >= 0 ? "same key twice: its note-off ends the note of its key on the first output "
                                    "channel sounding it"
                                  : "no note-off releases it";
    if (n.off_on_drums)
        return "its note-off falls on the drum part, which passes note-offs over";
    // The note-on was folded under program_on, the note-off is folded under program_off; when the
    // two keys differ, the note-off does not reach the sounding note.
    if (midi::fold_melodic_key(n.key, octave_of(cx, n.program_off)) != folded)
        return "its note-off folds onto another key under the program changed since";
    return nullptr;
}

// The common part of every finding. Place and key are the song's, while the roll holds grid times
// and the output pitch.
Finding note_finding(const CompareContext& cx, const SongTrack& track, const Expected& e)
{
    const MelodicNote& n = *e.note;
    Finding f;
    f.place = place_of(cx, track, n.channel, n.start);
    f.key = n.key;
    f.program = n.program_on;
    f.roll.channel = first_channel_of(cx, track);
    f.roll.start = static_cast<std::int64_t>(e.start);
    f.roll.end = static_cast<std::int64_t>(e.end);
    f.roll.pitch = e.pitch;
    return f;
}

// At division 480, tick 10 gives 480 and lies on the grid; tick 5 gives 240 and does not.
bool off_grid(std::int64_t tick, int division)
{
    return tick * fm_limits::kTicksPerQuarter % division != 0;
}

// The first candidate at the note's pitch and start, one that ends as written first.
bool take_exact(NoteIndex& index, const TrackOutput& out, const Expected& e, Candidate& found)
{
    auto pick = index.end();
    for (auto it = first_at(index, e.pitch, e.start);
         it != index.end() && it->pitch == e.pitch && it->start == e.start; ++it) {
        if (it->taken)
            continue;
        // Keeps the first free note as a fallback, used when none of the candidates ends at the
        // expected time.
        if (pick == index.end())
            pick = it;
        if (played(out, candidate_of(*it)).start + played(out, candidate_of(*it)).length == e.end) {
            pick = it;
            break;
        }
    }
    if (pick == index.end())
        return false;
    // Taken entries stay in the index, so its order and the binary search remain valid.
    pick->taken = true;
    found = candidate_of(*pick);
    return true;
}

// The nearest note of the pitch that starts within a quarter note.
bool take_moved(NoteIndex& index, const Expected& e, Candidate& found)
{
    auto best = index.end();
    // One more than the search range, so a note exactly a quarter away still counts as nearer.
    std::uint64_t best_distance = kMoveSearch + 1;
    // The times are unsigned; without this a start below 48 would wrap round to a huge value.
    const std::uint64_t from = e.start > kMoveSearch ? e.start - kMoveSearch : 0;
    for (auto it = first_at(index, e.pitch, from);
         it != index.end() && it->pitch == e.pitch && it->start <= e.start + kMoveSearch; ++it) {
        if (it->taken)
            continue;
        const std::uint64_t d = it->start > e.start ? it->start - e.start : e.start - it->start;
        // Strictly less: of two notes equally far away, the earlier one wins, as the index runs by
        // start.
        if (d < best_distance) {
            best_distance = d;
            best = it;
        }
    }
    if (best == index.end())
        return false;
    best->taken = true;
    found = candidate_of(*best);
    return true;
}

// Sorts a note found in place into one of three outcomes: it ends as written, it ends as the
// converter's pairing of note-offs has it but not as written, or it ends elsewhere and needs a
// reason.
void check_end(TrackMatch& m, const Expected& e, const Candidate& c)
{
    const PlayedNote& p = played(m.out, c);
    const std::uint64_t played_end = p.start + p.length;
    CompareContext& cx = m.cx;
    // Ended where the converter ends it, perhaps by another note-off of its
    // key than the one a synthesizer pairs it with.
    const std::int64_t written_end = e.note->other_release && e.note->written_end < 0 ? m.track.end
                                     : e.note->other_release                         ? e.note->written_end
                                                                                     : e.note->end;
    if (played_end == e.end && !e.held && grid_time(written_end, division_of(cx)) == played_end) {
        // The note matches on the grid; it is counted only when rounding shifted its start or end.
        if (off_grid(e.note->start, division_of(cx)) || off_grid(e.note->end, division_of(cx)))
            ++cx.report.moved_within_grid;
        return;
    }
    Finding f = note_finding(cx, m.track, e);
    if (played_end == e.end && !e.held) {
        f.written_ms = written_ms(cx, e.note->start, written_end);
        f.played_ms = played_ms(cx, static_cast<double>(p.start), static_cast<double>(played_end));
        f.reason = kSameKeyTwice;
        cx.report.length.add(f);
        return;
    }
    f.written_ms = written_ms(cx, e.note->start, e.note->end >= 0 ? e.note->end : m.track.end);
    f.played_ms = played_ms(cx, static_cast<double>(p.start), static_cast<double>(played_end));
    f.reason = length_reason(m, e, c, played_end);
    if (!f.reason.empty()) {
        // A reason alone is not a difference: a note that nothing releases has the track's end as
        // its expected end, and may well stop there.
        if (played_end != e.end)
            cx.report.length.add(f);
        return;
    }
    // Tells this finding, where only the end differs, from one whose start moved.
    f.start_moved = false;
    f.shift_ms = f.played_ms - f.written_ms;
    cx.report.moved.add(f);
    f.what = "end moved";
    cx.report.unexplained.add(f);
}

// An empty reason puts the note in the unexplained list as well as the missing one.
void report_missing(TrackMatch& m, const Expected& e, const std::string& reason)
{
    Finding f = note_finding(m.cx, m.track, e);
    f.reason = reason;
    if (f.reason.empty()) {
        f.what = "missing";
        m.cx.report.unexplained.add(f);
    }
    m.cx.report.missing.add(f);
}

void report_moved(TrackMatch& m, const Expected& e, const Candidate& c)
{
    Finding f = note_finding(m.cx, m.track, e);
    // Measured from the unrounded start, so the shift includes what rounding to the grid adds.
    f.shift_ms = played_ms(m.cx, exact_output_time(e.note->start, division_of(m.cx)),
                           static_cast<double>(played(m.out, c).start));
    f.roll.played = static_cast<std::int64_t>(played(m.out, c).start);
    // With 48 ticks to a quarter the limit is 2147483647 / 48, rounded down to 44739242.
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
    Finding f = note_finding(m.cx, m.track, e);
    // Negative when folded downwards: key 100 folded to 76 gives -2.
    f.octaves = (e.folded - e.note->key) / 12;
    m.cx.report.folded.add(f);
}

// The first pass: notes at their place. False for a note still to be found.
bool match_in_place(TrackMatch& m, const Expected& e)
{
    // Done here and not in the second pass, so each note is looked at once for folding, whether or
    // not it is found later.
    report_folded(m, e);
    // Compared on the grid, so a very short note can qualify too: at division 480, ticks 0 and 5
    // both become 0. Returning true means the note is dealt with, not that it was found.
    if (!e.held && e.start == e.end) {
        Finding f = note_finding(m.cx, m.track, e);
        f.reason = "released at the tick it started";
        m.cx.report.missing.add(f);
        return true;
    }
    Candidate c;
    if (!take_exact(m.index, m.out, e, c))
        return false;
    // index_placed later collects the notes marked here.
    m.out.accounted[c.channel][c.note] = true;
    check_end(m, e, c);
    return true;
}

// The second pass, over the notes not found in place: explained as missing,
// else found moved, else missing.
void match_elsewhere(TrackMatch& m, const Expected& e)
{
    // Asked before searching nearby, so that a note with a known reason to be absent does not take
    // a played note belonging to another.
    const std::string reason = absence_reason(m, e);
    Candidate c;
    if (reason.empty() && take_moved(m.index, e, c)) {
        m.out.accounted[c.channel][c.note] = true;
        report_moved(m, e, c);
    } else {
        report_missing(m, e, reason);
    }
}
}

Expected expect(const CompareContext& cx, const SongTrack& track, const MelodicNote& n)
{
    Expected e;
    // Keeps the address, not a copy: group_same_keys and the reasons subtract the address of the
    // track's first note to get this note's place. So `n` must be an element of track.notes.
    e.note = &n;
    e.octave = octave_of(cx, n.program_on);
    e.folded = midi::fold_melodic_key(n.key, e.octave);
    e.pitch = midi::melodic_note_byte(e.folded, e.octave);
    e.start = grid_time(n.start, division_of(cx));
    // A note without an end is expected to last to the end of the track.
    e.end = grid_time(n.end >= 0 ? n.end : track.end, division_of(cx));
    e.held = held_reason(cx, n, e.folded);
    return e;
}

void match_melodic_notes(CompareContext& cx, std::size_t t, TrackOutput& out)
{
    const SongTrack& track = cx.song.tracks[t];
    const TrackTimes times = track_times(track, division_of(cx));
    // Holds references to the context, track, times and output, so it must not outlive this call.
    // The index covers only notes not accounted for on entry.
    TrackMatch m{cx, track, times, out, index_notes(out), {}, {}, {}, {}, {}};
    // What the converter makes of each note is worked out again where it is
    // needed rather than kept: a song of a million notes would hold 48 MB.
    for (const MelodicNote& n : track.notes) {
        const Expected e = expect(cx, track, n);
        m.starts.insert({e.pitch, e.start});
    }
    m.starts.seal();
    // The groups, starts and refreshes must all be ready before the first pass, since check_end
    // consults them through length_reason.
    group_same_keys(m);
    for (const Refresh& r : track.refreshes)
        m.refreshes.insert(grid_time(r.tick, division_of(cx)));
    m.refreshes.seal();
    // Places in track.notes of the notes the first pass did not settle.
    std::vector<std::uint32_t> left;
    for (std::size_t i = 0; i < track.notes.size(); ++i)
        if (!match_in_place(m, expect(cx, track, track.notes[i])))
            left.push_back(static_cast<std::uint32_t>(i));
    // Must stand between the passes: absence_reason looks among the placed notes for an earlier
    // one that a note was tied to, and would find none before this.
    index_placed(m);
    for (std::uint32_t i : left)
        match_elsewhere(m, expect(cx, track, track.notes[i]));
}
