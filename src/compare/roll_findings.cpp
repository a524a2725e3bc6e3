/*
 * Turns a report's missing, moved and folded findings into piano roll marks and copies the song's
 * markers as labels. Each finding is tested for a place before it is converted, since the
 * conversion casts signed fields to unsigned ones. The count of marks not drawn begins with the
 * findings that were only counted and grows with each listed one that cannot be placed.
 */
#include "compare/roll_findings.h"

namespace {
bool placed(const Finding& f)
{
    return f.roll.channel >= 0 && f.roll.start >= 0;
}

RollNote roll_note(const Finding& f)
{
    RollNote n;
    n.channel = static_cast<std::size_t>(f.roll.channel);
    n.drum = f.drum;
    n.pitch = f.roll.pitch;
    n.start = static_cast<std::uint64_t>(f.roll.start);
    // An end before the start becomes the start, which gives a note of zero length.
    n.end = static_cast<std::uint64_t>(f.roll.end >= f.roll.start ? f.roll.end : f.roll.start);
    n.played = f.roll.played >= 0 ? static_cast<std::uint64_t>(f.roll.played) : n.start;
    return n;
}
}

RollMarks roll_marks(const ComparisonReport& report)
{
    RollMarks marks;
    marks.song_name = report.song_path;
    marks.not_drawn = report.missing.more + report.moved.more + report.folded.more;
    for (const Finding& f : report.missing.listed) {
        if (placed(f))
            marks.dropped.push_back(roll_note(f));
        else
            ++marks.not_drawn;
    }
    // A moved end shows as the note's length; only moved starts get a line.
    for (const Finding& f : report.moved.listed) {
        if (!f.start_moved)
            continue;
        if (placed(f) && f.roll.played >= 0)
            marks.moved.push_back(roll_note(f));
        else
            ++marks.not_drawn;
    }
    for (const Finding& f : report.folded.listed) {
        if (!placed(f)) {
            ++marks.not_drawn;
            continue;
        }
        RollNote n = roll_note(f);
        // A roll pitch of 72 with octaves 1 is marked at 60, with octaves -1 at 84.
        n.pitch -= 12 * f.octaves;
        marks.folded.push_back(n);
    }
    for (const SongMarker& m : report.markers)
        marks.labels.push_back({m.time, m.text, m.cue});
    return marks;
}
