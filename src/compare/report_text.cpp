/*
 * Renders a comparison report as plain text for a reader: a heading, the numbered sections, the
 * unexplained findings, the advice and a closing summary line. Each section function appends to
 * one shared output string, so the order of the calls is the order of the text. Findings of notes
 * go through notes_section and finding_line, which take the place and subject from the finding and
 * the rest from a detail function chosen by the section.
 */
#include "compare/report_text.h"

#include "compare/compare_context.h"
#include "rzk/note_name.h"
#include "rzk/fm_image.h"
#include "base/text_format.h"

namespace {
// Past so many tempo changes the text shows their summary and the first few.
constexpr std::size_t kTempoLinesInFull = 20;
// Must not exceed kTempoLinesInFull, because the loop in tempo_section takes this many entries
// without checking the list's size again.
constexpr std::size_t kTempoLinesSummarised = 10;

// Joins the known parts with commas and puts a separator only after something already written,
// such as "track 2, MIDI channel 10". A place with nothing set gives an empty string, which
// finding_line relies on.
std::string place_text(const Place& p)
{
    std::string text;
    if (p.track > 0) {
        text = "track " + std::to_string(p.track);
        if (!p.track_name.empty())
            text += " \"" + escape_text(p.track_name) + "\"";
    }
    if (p.midi_channel > 0)
        text += (text.empty() ? "" : ", ") + std::string("MIDI channel ") + std::to_string(p.midi_channel);
    if (!p.position.empty())
        text += (text.empty() ? "" : ", ") + p.position;
    return text;
}

// A finding without a key is named by its description, since there is no note to name.
std::string subject(const Finding& f)
{
    if (f.key < 0)
        return f.what;
    if (f.drum)
        return "drum key " + std::to_string(f.key);
    return note_name(f.key) + " (" + std::to_string(f.key) + ")";
}

// Assembles indent, place, subject, detail and reason, and leaves out the punctuation of absent
// parts. A drum hit on key 36 in track 10 that is 12.5 ms late reads "track 10: drum key 36 starts
// 12.5 ms later", with any reason after another colon.
std::string finding_line(const Finding& f, const std::string& detail)
{
    std::string line = "   " + place_text(f.place);
    // The indent is three characters, so a longer line means that the place was not empty and
    // needs a colon.
    line += line.size() > 3 ? ": " : "";
    line += subject(f);
    if (!detail.empty())
        line += " " + detail;
    if (!f.reason.empty())
        line += ": " + f.reason;
    return line + "\n";
}

std::string count_or_none(std::size_t count)
{
    return count == 0 ? "none" : std::to_string(count);
}

// "none", "1 kind", "3 kinds".
std::string counted(std::size_t count, const char* noun)
{
    return count == 0 ? "none" : std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "0 ignored events", "1 tempo change".
std::string plural(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string lengths(const Finding& f)
{
    return format_text("plays %.1f ms, written %.1f ms", f.played_ms, f.written_ms);
}

std::string shift(const Finding& f)
{
    // The word carries the direction, so the number is printed without its sign: -12.5 becomes
    // "12.5 ms earlier".
    return format_text("%s %.1f ms %s", f.start_moved ? "starts" : "ends", f.shift_ms < 0 ? -f.shift_ms : f.shift_ms,
                       f.shift_ms < 0 ? "earlier" : "later");
}

std::string folded(const Finding& f)
{
    // The magnitude also decides the plural: -2 gives "plays 2 octaves lower" and 1 gives "plays 1
    // octave higher".
    const int n = f.octaves < 0 ? -f.octaves : f.octaves;
    return format_text("plays %d octave%s %s (program %d)", n, n == 1 ? "" : "s", f.octaves < 0 ? "lower" : "higher",
                       f.program);
}

// Lists the stored findings and then tells how many were counted beyond them. A null detail is
// allowed and leaves just the place, subject and reason.
void notes_section(std::string& out, const FindingList& list, std::string (*detail)(const Finding&))
{
    for (const Finding& f : list.listed)
        out += finding_line(f, detail ? detail(f) : std::string());
    if (list.more > 0)
        out += "   ... and " + std::to_string(list.more) + " more, not listed\n";
}

// An unexplained finding can be of any kind, so the values that are set decide its wording.
// Lengths are tested before the shift, so a finding with both shows only its lengths.
std::string unexplained_detail(const Finding& f)
{
    // subject already prints the description of a finding without a key; returning it here would
    // print it twice.
    if (f.key < 0)
        return std::string();
    if (f.written_ms != 0 || f.played_ms != 0)
        return f.what + ", " + lengths(f);
    if (f.shift_ms != 0)
        return f.what + ", " + shift(f);
    return f.what;
}

// Integer division rounds down, so 899 of 1000 shows as 89 %. A limit of zero or less shows 0 %
// instead of dividing by it.
std::string percent(long used, long limit)
{
    return std::to_string(limit > 0 ? used * 100 / limit : 0) + " %";
}

std::string room_line(const RoomLine& r)
{
    std::string line = "   ";
    if (r.kind == RoomKind::Channel) {
        // A temporary place with only the track and its name lets place_text do the quoting and
        // escaping.
        Place p;
        p.track = r.track;
        p.track_name = r.track_name;
        line += "output channel " + std::to_string(r.output_channel) + " (" + place_text(p) + ", slot " + std::to_string(r.slot) +
                "): " + std::to_string(r.used) + " of " + std::to_string(r.limit) + " bytes";
    } else if (r.kind == RoomKind::File) {
        line += "file: " + std::to_string(r.used) + " of " + std::to_string(r.limit) + " bytes";
    } else if (r.kind == RoomKind::Channels) {
        line += "output channels: " + std::to_string(r.used) + " of " + std::to_string(r.limit);
    } else {
        // The last branch takes the remaining kind, the slots of a track; a new RoomKind would
        // also land here and be labelled as slots.
        Place p;
        p.track = r.track;
        p.track_name = r.track_name;
        line += place_text(p) + ": " + std::to_string(r.used) + " of " + std::to_string(r.limit) + " slots";
    }
    return line + ", " + percent(r.used, r.limit) + (r.warning ? " (warning)" : "") + "\n";
}

void heading(std::string& out, const ComparisonReport& r)
{
    // Only a format 0 song is split, so for other formats the converted track count is not shown.
    const std::string split =
        r.format == 0 ? format_text(" split into %d track%s", r.converted_tracks, r.converted_tracks == 1 ? "" : "s")
                      : std::string();
    out += format_text("Song: %s (format %d, %d track%s%s, %d ticks per quarter note)\n", r.song_path.c_str(),
                       r.format, r.song_tracks, r.song_tracks == 1 ? "" : "s", split.c_str(), r.division);
    out += format_text("Output: %s (%d output channel%s, %ld bytes)\n", r.fm_path.c_str(), r.channels,
                       r.channels == 1 ? "" : "s", r.fm_bytes);
    out += r.config_path.empty() ? "Configuration: none (octave shifts taken from the output)\n"
                                 : "Configuration: " + r.config_path +
                                       (r.pedal_applied ? " (the sustain pedal applied)" : "") + "\n";
}

// Writes sections 1 to 4. They share notes_section and differ in the detail function; a missing
// note has nothing played to describe, so it passes none.
void first_sections(std::string& out, const ComparisonReport& r)
{
    out += "1. Notes missing from the output: " + count_or_none(static_cast<std::size_t>(r.missing.count())) + "\n";
    notes_section(out, r.missing, nullptr);
    out += "2. Notes moved by more than half a step of the grid: " + count_or_none(static_cast<std::size_t>(r.moved.count())) + " (" +
           std::to_string(r.moved_within_grid) + " moved within the grid)\n";
    notes_section(out, r.moved, shift);
    out += "3. Notes longer or shorter than written: " + count_or_none(static_cast<std::size_t>(r.length.count())) + " (" +
           std::to_string(r.drum_hits_at_hit_length) + " drum hits at the driver's hit length, by design)\n";
    notes_section(out, r.length, lengths);
    out += "4. Keys moved by octaves into a program's range: " + count_or_none(static_cast<std::size_t>(r.folded.count())) + "\n";
    notes_section(out, r.folded, folded);
}

std::string tempo_line(const TempoLine& t)
{
    return format_text("   %s: %.2f bpm written, %.2f bpm played (tempo value %d)\n", t.place.position.c_str(),
                       t.written_bpm, t.played_bpm, t.value);
}

double tempo_difference(const TempoLine& t)
{
    // The absolute difference, so a tempo played too slow ranks equally with one played too fast.
    return t.played_bpm > t.written_bpm ? t.played_bpm - t.written_bpm : t.written_bpm - t.played_bpm;
}

// Every change of a song with few of them; of one with many, their number,
// the largest difference and the first few (the JSON keeps them all).
void tempo_section(std::string& out, const ComparisonReport& r)
{
    out += "6. Tempo: " + counted(r.tempo.size(), "change") + "\n";
    const bool summarised = r.tempo.size() > kTempoLinesInFull;
    if (summarised) {
        // Taking the front is allowed because a summarised list has more than kTempoLinesInFull
        // entries. On a tie the earliest change stays, as only a greater difference replaces it.
        const TempoLine* largest = &r.tempo.front();
        for (const TempoLine& t : r.tempo)
            if (tempo_difference(t) > tempo_difference(*largest))
                largest = &t;
        // tempo_line starts with three spaces; dropping two leaves the one needed after "at". Its
        // own newline ends the line.
        out += format_text("   largest difference: %.2f bpm at%s", tempo_difference(*largest),
                           tempo_line(*largest).substr(2).c_str());
        out += format_text("   the first %zu:\n", kTempoLinesSummarised);
    }
    const std::size_t shown = summarised ? kTempoLinesSummarised : r.tempo.size();
    for (std::size_t i = 0; i < shown; ++i)
        out += tempo_line(r.tempo[i]);
    // With 21 changes, 10 are listed and this line reports 11 more.
    if (summarised)
        out += "   ... and " + std::to_string(r.tempo.size() - shown) + " more (all of them in --json)\n";
    out += format_text("   length: song %.2f s, output %.2f s\n", r.song_seconds, r.output_seconds);
}

// Writes section 5 onwards. Section 6 comes from tempo_section, which must be called between
// sections 5 and 7 because the numbers are fixed in the texts.
void later_sections(std::string& out, const ComparisonReport& r)
{
    out += "5. Events the conversion ignores: " + counted(r.ignored.size(), "kind") + "\n";
    // The heading counts kinds, while each line here counts the events of its kind.
    for (const IgnoredLine& i : r.ignored)
        out += "   " + i.kind + ": " + std::to_string(i.count) + ", first at " + place_text(i.first) + "\n";
    tempo_section(out, r);
    const long warnings = room_warnings(r);
    out += warnings == 0 ? std::string("7. Room: no warnings\n")
                         : format_text("7. Room: %ld warning%s\n", warnings, warnings == 1 ? "" : "s");
    // Every measured line is printed, including those without a warning; the heading alone counts
    // the warnings.
    for (const RoomLine& line : r.room)
        out += room_line(line);
    // Says that no check took place, since "none" would read as a check without findings.
    if (!r.config_checked) {
        out += "8. Configuration: not checked (no --config)\n";
    } else {
        out += "8. Configuration: " + count_or_none(static_cast<std::size_t>(r.configuration.count())) + "\n";
        // Prints the description alone, with no key or reason, so these findings do not go through
        // notes_section.
        for (const Finding& f : r.configuration.listed)
            out += "   " + (f.place.track > 0 ? place_text(f.place) + ": " : std::string()) + f.what + "\n";
        if (r.configuration.more > 0)
            out += "   ... and " + std::to_string(r.configuration.more) + " more, not listed\n";
    }
    out += "Unexplained: " + count_or_none(static_cast<std::size_t>(r.unexplained.count())) + "\n";
    notes_section(out, r.unexplained, unexplained_detail);
    out += "What to change: " + count_or_none(r.advice.size()) + "\n";
    for (const AdviceLine& a : r.advice)
        out += "   " + (a.place.track > 0 ? place_text(a.place) + ": " : std::string()) + a.text + "\n";
}
}

std::string summary_line(const ComparisonReport& r)
{
    // Totals events over all kinds, so this number can be larger than the count of kinds in
    // section 5.
    long ignored = 0;
    for (const IgnoredLine& i : r.ignored)
        ignored += i.count;
    return "Summary: " + std::to_string(r.missing.count()) + " missing, " + std::to_string(r.moved.count()) +
           " moved (" + std::to_string(r.moved_within_grid) + " within the grid), " + std::to_string(r.length.count()) +
           " longer or shorter (" + plural(static_cast<std::size_t>(r.drum_hits_at_hit_length), "drum hit") +
           " at the hit length), " + std::to_string(r.folded.count()) + " folded, " +
           plural(static_cast<std::size_t>(ignored), "ignored event") + ", " + plural(r.tempo.size(), "tempo change") +
           ", " + plural(static_cast<std::size_t>(room_warnings(r)), "room warning") + ", " +
           (r.config_checked ? plural(static_cast<std::size_t>(r.configuration.count()), "configuration gap") : std::string("configuration unchecked")) +
           ", " + std::to_string(r.unexplained.count()) + " unexplained\n";
}

// The summary goes last and repeats the totals, including findings beyond those listed.
std::string report_text(const ComparisonReport& r)
{
    std::string out;
    heading(out, r);
    first_sections(out, r);
    later_sections(out, r);
    return out + summary_line(r);
}
