/*
 * Turns the song's data and the findings in the report into entries of report.advice, each with a
 * kind, a place and a sentence on what to change. give_advice calls one function after another,
 * and their order is the order of the entries. The tempo part works back from the driver's
 * whole-number tempo values to tempos that survive the rounding. The configuration and folding
 * parts read lists of the report, and the folding part also cx.octave, so these must be filled
 * first.
 */
#include "compare/advice.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "compare/grid.h"
#include "base/text_format.h"

namespace {
constexpr int kDriverTempo = 3450;         // the driver's tempo value is 3450 / beats per minute
constexpr std::size_t kTempoAdvice = 5;    // distinct tempos advised in full
constexpr int kLowestFold = 12;            // key + 12 x octave is kept from 12 to 107
constexpr int kHighestFold = 107;

void add(CompareContext& cx, const char* kind, const Place& place, const std::string& text)
{
    cx.report.advice.push_back({kind, place, text});
}

void pedal_advice(CompareContext& cx)
{
    if (!cx.song.pedal_pressed)
        return;
    const IgnoredPlace& p = cx.song.first_pedal_press;
    // place_of reads nothing of the track but its number, so a bare SongTrack with the number set
    // is enough.
    SongTrack where;
    where.number = p.track;
    add(cx, "sustain_pedal", place_of(cx, where, p.channel, p.tick),
        "the sustain pedal is pressed but ignored: add \"*sustain 1\" to the configuration, and a note released "
        "while its MIDI channel's pedal is down sounds on until the pedal goes up, its key is struck again or its "
        "track ends");
}

// The tempo value the converter writes for a tempo in microseconds a quarter.
int tempo_value(std::int64_t microseconds)
{
    // Both divisions drop their fraction: 500000 microseconds give 120 beats a minute and then
    // 3450 / 120 = 28, which plays at about 123.21. The lower bounds of 1 keep either divisor from
    // being zero.
    const std::int64_t bpm = std::max<std::int64_t>(60000000 / std::max<std::int64_t>(microseconds, 1), 1);
    return static_cast<int>(kDriverTempo / bpm);
}

// The tempo nearest to `bpm` that the driver plays as written: 3450 / v beats
// a minute for a tempo value v, written in whole microseconds that give v.
bool exact_tempo(double bpm, int& value, std::int64_t& microseconds)
{
    if (bpm <= 0)
        return false;
    const int centre = static_cast<int>(kDriverTempo / bpm);
    // Negative until a candidate is accepted. If none is, the function returns false and leaves
    // value and microseconds as they were.
    double best = -1;
    // For 120 beats a minute the centre is 28 and the values 27 to 30 are tried; 29 wins, since
    // 3450 / 29 is about 118.97 while 28 gives 123.21. Tempos above 3450 have centre 0, so the
    // search starts at 1 to keep the divisor valid.
    for (int v = std::max(centre - 1, 1); v <= centre + 2; ++v) {
        const std::int64_t us = std::llround(60000000.0 * v / kDriverTempo);
        // Some values cannot be reached, because the beats a minute are cut to a whole number
        // first: 100 needs 34.5, which is cut to 34 and gives 101.
        if (tempo_value(us) != v)
            continue;
        const double distance = std::fabs(static_cast<double>(kDriverTempo) / v - bpm);
        if (best < 0 || distance < best) {
            best = distance;
            value = v;
            microseconds = us;
        }
    }
    return best >= 0;
}

// The song's length in seconds with every tempo the driver does not play as
// written replaced by its nearest exact one.
double length_with_exact_tempi(const SongTimeline& t, std::int64_t end)
{
    double seconds = 0;
    for (std::size_t i = 0; i < t.tempi.size() && t.tempi[i].tick < end; ++i) {
        // A tempo holds until the next one or the end of the song, whichever comes first.
        const std::int64_t to = i + 1 < t.tempi.size() ? std::min(end, t.tempi[i + 1].tick) : end;
        int value = 0;
        std::int64_t us = t.tempi[i].microseconds;
        if (!exact_tempo(60000000.0 / static_cast<double>(std::max<std::int64_t>(us, 1)), value, us))
            us = t.tempi[i].microseconds;
        // Ticks times microseconds a quarter, divided by the ticks a quarter and a million, are
        // seconds: 960 ticks at 504348 microseconds with a division of 480 last about 1.01 s.
        seconds += static_cast<double>(to - t.tempi[i].tick) * static_cast<double>(us) / (1e6 * t.division);
    }
    return seconds;
}

void tempo_advice(CompareContext& cx)
{
    std::set<long> seen;   // written tempos, in hundredths of a beat a minute
    std::size_t advised = 0, more = 0;
    for (const TempoLine& line : cx.report.tempo) {
        // A tempo off by less than half a hundredth counts as played as written. A written tempo
        // that comes back later in the song is looked at only once.
        if (std::fabs(line.played_bpm - line.written_bpm) < 0.005 || !seen.insert(std::lround(line.written_bpm * 100)).second)
            continue;
        int value = 0;
        std::int64_t us = 0;
        if (!exact_tempo(line.written_bpm, value, us))
            continue;
        if (advised++ == kTempoAdvice) {
            ++more;
            continue;
        }
        add(cx, "tempo", line.place,
            format_text("%.2f bpm plays at %.2f bpm: write %.2f bpm instead (%lld microseconds a quarter note, "
                        "tempo value %d), which the driver plays as written",
                        line.written_bpm, line.played_bpm, static_cast<double>(kDriverTempo) / value,
                        static_cast<long long>(us), value));
    }
    if (advised == 0)
        return;
    // The latest end among the tracks is taken as the end of the song.
    std::int64_t end = 0;
    for (const SongTrack& track : cx.song.tracks)
        end = std::max(end, track.end);
    std::string text = format_text("with each tempo so written the song lasts %.2f s (written %.2f s, played %.2f s)",
                                   length_with_exact_tempi(cx.song.timeline, end), cx.report.song_seconds,
                                   cx.report.output_seconds);
    if (more > 0)
        text += format_text("; %zu more tempos are played other than written", more + advised - kTempoAdvice - 1);
    // The empty place marks advice on the song as a whole.
    add(cx, "tempo", Place{}, text);
}

void drum_rule_advice(CompareContext& cx)
{
    // Two opposite cases follow: first notes taken as drum hits because of the track's name, then
    // notes played as melodic ones though their bank asks for a drum set.
    for (const SongTrack& track : cx.song.tracks) {
        const NamedDrums& d = track.named_drums;
        if (d.hits == 0)
            continue;
        add(cx, "drum_rule", place_of(cx, track, d.channel, d.first),
            format_text("%ld note%s played as drum hits, one output channel to each key, because the track's name "
                        "holds a drum word, though MIDI channel %d is no drum part and program %d is melodic: rename "
                        "the track without the word to have them played as notes",
                        d.hits, d.hits == 1 ? " is" : "s are", d.channel, d.program));
    }
    for (const SongTrack& track : cx.song.tracks) {
        const DrumBankNotes& d = track.drum_bank_notes;
        if (d.notes == 0)
            continue;
        add(cx, "drum_rule", place_of(cx, track, d.channel, d.first),
            format_text("%ld note%s played as melodic notes of program %d, though bank select %d on MIDI channel %d "
                        "chooses a drum set there: drums are taken only from MIDI channel 10, a channel that a GS "
                        "message makes a rhythm part and a track whose name holds a drum word, never from a bank; "
                        "move the part to MIDI channel 10 or put \"drum\" in its track's name to have them played "
                        "as drum hits",
                        d.notes, d.notes == 1 ? " is" : "s are", d.program, d.bank, d.channel));
    }
}

void configuration_advice(CompareContext& cx)
{
    for (const Finding& f : cx.report.configuration.listed) {
        // Without a program there is no row to name, so such a finding gives no advice.
        if (f.program < 0)
            continue;
        // Drum findings carry a program as well, so the flag, not the program, tells the two kinds
        // of row apart.
        if (f.drum) {
            add(cx, "configuration_row", f.place,
                format_text("drum key %d has no row: extend the *drum section of its drum set with rows up to key %d "
                            "(pcm env note level pan); today it plays PCM 0",
                            f.key, f.key));
        } else {
            add(cx, "configuration_row", f.place,
                format_text("program %d has no row: extend the *program section with rows up to program %d (pcm env "
                            "oct level ex2 ex1); today it plays PCM 0, envelope 0, an octave lower",
                            f.program, f.program));
        }
    }
}

// Keys of one program in one track that fold, and the octave shift or the
// transposition that would keep them all.
void folded_advice(CompareContext& cx)
{
    // The starting bounds lie beyond the MIDI keys on the wrong sides, so the first key added
    // replaces both.
    struct Range {
        Place first;
        int low = 1000, high = -1000;
        long count = 0;
    };
    std::map<std::pair<int, int>, Range> ranges;   // by track and program
    for (const Finding& f : cx.report.folded.listed) {
        Range& r = ranges[{f.place.track, f.program}];
        // compare_song has sorted this list by track and time, so the first finding met is the
        // earliest of its group.
        if (r.count++ == 0)
            r.first = f.place;
        r.low = std::min(r.low, f.key);
        r.high = std::max(r.high, f.key);
    }
    for (const auto& [at, r] : ranges) {
        const int program = at.second;
        // A program outside the table is taken as shifted by one octave.
        const int octave = program >= 0 && program < static_cast<int>(cx.octave.size())
                               ? cx.octave[static_cast<std::size_t>(program)]
                               : 1;
        std::string text = format_text("%ld note%s of program %d from key %d to %d fold by octaves (octave shift "
                                       "%d keeps keys %d to %d)",
                                       r.count, r.count == 1 ? "" : "s", program, r.low, r.high, octave,
                                       kLowestFold - 12 * octave, kHighestFold - 12 * octave);
        // The kept window spans 107 - 12 = 95 keys, and an octave shift moves both ends of the
        // range alike, so a wider range cannot fit.
        if (r.high - r.low > kHighestFold - kLowestFold) {
            text += ": their range is wider than any octave shift keeps";
        } else {
            // Adding 11 before dividing by 12 rounds up to whole octaves. With octave shift 0 and
            // lowest key 5, (12 - 5 + 11) / 12 = 1 octave up; with octave shift 1 and highest key
            // 100, (112 - 107 + 11) / 12 = 1 octave down, held as -1.
            const int shift = r.low + 12 * octave < kLowestFold ? (kLowestFold - r.low - 12 * octave + 11) / 12
                                                                 : -((r.high + 12 * octave - kHighestFold + 11) / 12);
            const int n = shift < 0 ? -shift : shift;
            text += format_text(": transpose them %d octave%s %s, or give the program an octave shift of %d in its "
                                "row (which moves all its notes %d octave%s %s)",
                                n, n == 1 ? "" : "s", shift > 0 ? "up" : "down", octave + shift, n, n == 1 ? "" : "s",
                                shift > 0 ? "up" : "down");
        }
        add(cx, "folded_keys", r.first, text);
    }
}

}

void give_advice(CompareContext& cx)
{
    pedal_advice(cx);
    tempo_advice(cx);
    drum_rule_advice(cx);
    configuration_advice(cx);
    folded_advice(cx);
}
