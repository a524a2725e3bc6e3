// What the whole reports do not show on their own: the sustain pedal as the
// configuration applies it or not, which tracks get which channels when
// tracks 1 and 2 share their mark, and the files a comparison refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "compare/compare_error.h"
#include "compare/report_json.h"
#include "compare/report_text.h"
#include "compare_fixture.h"
#include "base/text_format.h"
#include "rzk/listing.h"
#include "rzk/note_name.h"
#include "rzk/svg_export.h"
#include "support/convert.h"

namespace {
// C4 released while the pedal is down, which goes up a half note later.
Bytes pedalled_note()
{
    TrackBuilder t = named_track("Piano");
    t.event(0, {0x90, 60, 100}).event(24, {0xB0, 64, 127}).event(24, {0x80, 60, 0}).event(96, {0xB0, 64, 0}).end();
    return song_of({t});
}

TEST(Pedal, IgnoredUnlessTheConfigurationAppliesIt)
{
    const Bytes smf = pedalled_note();
    Configuration config = fixture_config();
    const Bytes unpedalled = convert_song(smf, config);

    const ComparisonReport ignored = compare_bytes(smf, unpedalled, &config);
    EXPECT_FALSE(ignored.pedal_applied);
    ASSERT_EQ(ignored.ignored.size(), 1u);
    EXPECT_EQ(ignored.ignored[0].kind, "controller 64 (sustain pedal)");
    EXPECT_EQ(ignored.ignored[0].count, 2);
    EXPECT_EQ(ignored.unexplained.count(), 0);

    // With the pedal applied C4 lasts until the pedal goes up, in the
    // conversion and in the comparison alike.
    config.sustain = 1;
    const ComparisonReport applied = compare_bytes(smf, convert_song(smf, config), &config);
    EXPECT_TRUE(applied.pedal_applied);
    EXPECT_TRUE(applied.ignored.empty());
    EXPECT_EQ(applied.length.count(), 0);
    EXPECT_EQ(applied.unexplained.count(), 0);

    // The same configuration against the file converted without the pedal:
    // C4 ends at its note-off there, not where the pedal puts it.
    const ComparisonReport mismatched = compare_bytes(smf, unpedalled, &config);
    ASSERT_EQ(mismatched.unexplained.count(), 1);
    EXPECT_EQ(mismatched.unexplained.listed[0].what, "end moved");
    EXPECT_EQ(mismatched.unexplained.listed[0].key, 60);
    EXPECT_DOUBLE_EQ(mismatched.unexplained.listed[0].written_ms, 750.0);
    EXPECT_DOUBLE_EQ(mismatched.unexplained.listed[0].played_ms, 250.0);
}

// Key 70 struck, struck again while it sounds, released once and struck
// again at that tick, then released (480 ticks to the quarter): the first
// release ends the note on the lower channel, the first; the third note
// takes that channel and the last release ends it, so the second sounds to
// the end of its track. Pedalled, the pedal goes down at `down` and up at
// `up` (none when -1).
Bytes struck_while_sounding(int down, int up)
{
    TrackBuilder conductor = named_track("Song");
    conductor.tempo(0, 500000).end();
    TrackBuilder t = named_track("Piano");
    std::vector<std::pair<std::uint32_t, Bytes>> events = {
        {0, {0x90, 70, 100}}, {600, {0x90, 70, 100}}, {1560, {0x80, 70, 0}}, {1560, {0x90, 70, 100}},
        {1780, {0x80, 70, 0}}, {2400, {0xB0, 7, 100}}};
    if (down >= 0)
        events.push_back({static_cast<std::uint32_t>(down), {0xB0, 64, 127}});
    if (up >= 0)
        events.push_back({static_cast<std::uint32_t>(up), {0xB0, 64, 0}});
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    t.event(0, {0xC0, 0});
    std::uint32_t now = 0;
    for (const auto& e : events) {
        t.event(e.first - now, e.second);
        now = e.first;
    }
    t.end();
    return smf_file(1, 480, {conductor, t});
}

TEST(Pairing, AReleaseEndsTheNoteOnTheFirstChannelSoundingItsKey)
{
    const struct {
        int down, up;
        std::int16_t sustain;
    } cases[] = {{-1, -1, 0}, {-1, -1, 1}, {300, 1700, 1}, {1500, 2000, 1}, {100, -1, 1}, {1600, 1900, 1}};
    for (const auto& c : cases) {
        const Bytes smf = struck_while_sounding(c.down, c.up);
        Configuration config = fixture_config();
        config.sustain = c.sustain;
        const ComparisonReport r = compare_bytes(smf, convert_song(smf, config), &config);
        EXPECT_EQ(r.unexplained.count(), 0) << "pedal " << c.down << " to " << c.up << ", sustain " << c.sustain
                                            << "\n" << report_text(r);
        EXPECT_EQ(r.missing.count(), 0) << "pedal " << c.down << " to " << c.up;
    }
    // Unpedalled, the second note plays on past the note-off a synthesizer
    // gives it, and the third ends at that one: both said so.
    Configuration config = fixture_config();
    const Bytes smf = struck_while_sounding(-1, -1);
    const ComparisonReport r = compare_bytes(smf, convert_song(smf, config), &config);
    ASSERT_EQ(r.length.count(), 2) << report_text(r);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r.length.listed[i].place.tick, i == 0 ? 600 : 1560);
        EXPECT_NE(r.length.listed[i].reason.find("same key twice: "), std::string::npos) << r.length.listed[i].reason;
        EXPECT_GT(r.length.listed[i].played_ms, i == 0 ? r.length.listed[i].written_ms : 0.0);
        EXPECT_LT(r.length.listed[i].played_ms, i == 0 ? 1e9 : r.length.listed[i].written_ms);
    }
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Held from the start over a change from 100 to 150 bpm in bar 2 and left
// sounding to the end of its track, a note of two bars lasts 2.4 s and 1.6 s
// (the tempo where it starts would make it 4.8 s). The converter writes it
// open, played for the default length of 24 ticks at 100 bpm.
TEST(Tempo, MillisecondsAreRealTimeThroughTheTempoMap)
{
    TrackBuilder conductor = named_track("Song");
    conductor.tempo(0, 600000).tempo(384, 400000).end();
    TrackBuilder t = named_track("Piano");
    t.event(0, {0xC0, 0}).event(0, {0x90, 60, 100}).event(384, {0x90, 64, 100}).event(288, {0x80, 64, 0}).end(96);
    const ComparisonReport r = compare_converted(smf_file(1, 96, {conductor, t}));
    ASSERT_EQ(r.length.count(), 1) << report_text(r);
    EXPECT_DOUBLE_EQ(r.length.listed[0].written_ms, 4000.0);
    EXPECT_DOUBLE_EQ(r.length.listed[0].played_ms, 300.0);
}

// A tempo change every eighth note, from 100 bpm up by 0.1 bpm a change.
TEST(Tempo, ManyChangesAreSummarisedInTheTextAndKeptInJson)
{
    for (int changes : {20, 21, 733}) {
        TrackBuilder conductor = named_track("Song");
        for (int i = 0; i < changes; ++i)
            conductor.tempo(i == 0 ? 0 : 48, static_cast<std::uint32_t>(60000000.0 / (100.0 + 0.1 * i) + 0.5));
        conductor.end();
        TrackBuilder t = named_track("Piano");
        t.event(0, {0xC0, 0}).event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
        const ComparisonReport r = compare_converted(smf_file(1, 96, {conductor, t}));
        const std::string text = report_text(r);
        EXPECT_EQ(occurrences(report_json(r), "\"written_bpm\""), static_cast<std::size_t>(changes));
        const std::size_t from = text.find("6. Tempo: " + std::to_string(changes) + " changes\n");
        const std::size_t to = text.find("7. Room");
        ASSERT_NE(from, std::string::npos) << text;
        const std::string section = text.substr(from, to - from);
        EXPECT_LE(occurrences(section, " bpm played"), 20u) << section;
        EXPECT_NE(section.find("   length: song "), std::string::npos);
        if (changes <= 20) {
            EXPECT_EQ(occurrences(section, " bpm played"), static_cast<std::size_t>(changes)) << changes;
            EXPECT_EQ(section.find("largest difference"), std::string::npos);
            continue;
        }
        EXPECT_EQ(occurrences(section, " bpm played"), 11u) << section;   // the first 10 and the largest
        EXPECT_NE(section.find("\n   ... and " + std::to_string(changes - 10) + " more (all of them in --json)\n"),
                  std::string::npos)
            << section;
        const TempoLine* largest = &r.tempo[0];
        for (const TempoLine& line : r.tempo)
            if (std::abs(line.played_bpm - line.written_bpm) > std::abs(largest->played_bpm - largest->written_bpm))
                largest = &line;
        EXPECT_NE(section.find(format_text("   largest difference: %.2f bpm at %s: %.2f bpm written",
                                           std::abs(largest->played_bpm - largest->written_bpm),
                                           largest->place.position.c_str(), largest->written_bpm)),
                  std::string::npos)
            << section;
    }
}

// A format 0 song on three MIDI channels, with a text event: the converter
// splits it into the conductor track (with the name), the track of the other
// meta events and one track for each channel, and the report numbers and
// names its findings and room lines as the converter's "trk" lines do.
TEST(Tracks, AFormatZeroSongIsReportedAsTheTracksOfItsSplit)
{
    TrackBuilder t = named_track("Whole");
    t.tempo(0, 500000).meta_text(0, 0x01, "verse");
    for (int c = 0; c < 3; ++c)
        t.event(0, {0xC0 | c, 0}).event(0, {0x90 | c, 60 + 2 * c, 100});
    t.event(0, {0xB0, 64, 127});   // ignored, on MIDI channel 1
    for (int c = 0; c < 3; ++c)
        t.event(c == 0 ? 96 : 0, {0x80 | c, 60 + 2 * c, 0});
    t.event(0, {0x92, 64, 100}).end();   // left sounding, on MIDI channel 3
    const Bytes smf = smf_file(0, 96, {t});
    const Configuration config = fixture_config();
    const Converted converted = convert(smf, config, fixture_settings());
    const ComparisonReport r = compare_bytes(smf, converted.image, &config);

    // The tracks the converter printed, and their names.
    std::vector<std::string> printed;
    for (std::size_t at = converted.console.find("trk "); at != std::string::npos;
         at = converted.console.find("trk ", at + 1))
        printed.push_back(converted.console.substr(at, converted.console.find('\n', at) - at));
    ASSERT_EQ(printed.size(), 5u) << converted.console;
    EXPECT_NE(printed[0].find("\"Whole\""), std::string::npos);
    for (std::size_t i = 1; i < printed.size(); ++i)
        EXPECT_EQ(printed[i].find('"'), std::string::npos) << printed[i];
    EXPECT_EQ(r.converted_tracks, 5);
    EXPECT_EQ(r.song_tracks, 1);

    std::vector<std::pair<int, std::string>> slots;
    for (const RoomLine& line : r.room)
        if (line.kind == RoomKind::Slots)
            slots.push_back({line.track, line.track_name});
    const std::vector<std::pair<int, std::string>> expected = {{1, "Whole"}, {3, ""}, {4, ""}, {5, ""}};
    EXPECT_EQ(slots, expected);
    ASSERT_EQ(r.length.count(), 1);
    EXPECT_EQ(r.length.listed[0].place.track, 5);
    EXPECT_EQ(r.length.listed[0].place.midi_channel, 3);
    ASSERT_EQ(r.ignored.size(), 2u);
    for (const IgnoredLine& i : r.ignored)
        EXPECT_EQ(i.first.track, i.kind == "controller 64 (sustain pedal)" ? 3 : 2) << i.kind;
    EXPECT_NE(report_text(r).find("(format 0, 1 track split into 5 tracks, "), std::string::npos);
}

// C4 again where C4 ends, and at that tick an event that sends the sounding
// note again, tied: the reasons name that event.
TEST(Reasons, ATieNamesTheEventThatMadeIt)
{
    const struct {
        Bytes event;
        const char* named;
    } cases[] = {{{0xE0, 0x00, 0x50}, "a pitch bend"},
                 {{0xB0, 10, 20}, "a change of controller 10 (pan)"},
                 {{0xB0, 1, 20}, "a change of controller 1 (modulation)"}};
    for (const auto& c : cases) {
        TrackBuilder t = named_track("Piano");
        t.event(0, {0xC0, 0}).event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).event(0, {0x90, 60, 100});
        t.event(0, c.event).event(96, {0x80, 60, 0}).end();
        const ComparisonReport r = compare_converted(song_of({t}));
        ASSERT_EQ(r.missing.count(), 1) << c.named;
        EXPECT_EQ(r.missing.listed[0].reason,
                  std::string("tied to the note before it: it restarts its key where that note ends, with ") +
                      c.named + " there");
        ASSERT_EQ(r.length.count(), 1) << c.named;
        EXPECT_EQ(r.length.listed[0].reason,
                  std::string("the next note of its key starts where it ends, with ") + c.named +
                      " there that ties the two");
    }
}

// Songs at 115 bpm, which the driver plays as written (tempo value 30), each
// made to need one kind of advice or none.
Bytes at_115_bpm(const std::vector<TrackBuilder>& tracks)
{
    TrackBuilder conductor = named_track("Song");
    conductor.tempo(0, 521739).end();
    std::vector<TrackBuilder> all = {conductor};
    all.insert(all.end(), tracks.begin(), tracks.end());
    return smf_file(1, 96, all);
}

TrackBuilder one_note(const std::string& name, int channel, int program, int key, const Bytes& before = {})
{
    TrackBuilder t = named_track(name);
    t.event(0, {0xC0 | (channel - 1), program});
    if (!before.empty())
        t.event(0, before);
    t.event(0, {0x90 | (channel - 1), key, 100}).event(96, {0x80 | (channel - 1), key, 0}).end();
    return t;
}

TEST(Advice, EachKindWhereASongNeedsItAndNowhereElse)
{
    TrackBuilder at_120 = named_track("Song");
    at_120.tempo(0, 500000).end();
    const struct {
        const char* name;
        Bytes song;
        std::int16_t sustain;
        std::vector<std::string> kinds;
        const char* says;   // a part of the first line's text
    } cases[] = {
        {"plain", at_115_bpm({one_note("Piano", 1, 0, 60)}), 0, {}, ""},
        {"120 bpm", smf_file(1, 96, {at_120, one_note("Piano", 1, 0, 60)}), 0, {"tempo", "tempo"},
         "120.00 bpm plays at 123.21 bpm: write 118.97 bpm instead (504348 microseconds a quarter note, tempo value 29)"},
        {"pedal pressed", at_115_bpm({one_note("Piano", 1, 0, 60, {0xB0, 64, 127})}), 0, {"sustain_pedal"},
         "add \"*sustain 1\" to the configuration"},
        {"pedal pressed and applied", at_115_bpm({one_note("Piano", 1, 0, 60, {0xB0, 64, 127})}), 1, {}, ""},
        {"pedal only lifted", at_115_bpm({one_note("Piano", 1, 0, 60, {0xB0, 64, 0})}), 0, {}, ""},
        // Key 60 of the drum set has no row either.
        {"drums by name", at_115_bpm({one_note("Drums", 6, 48, 60)}), 0, {"drum_rule", "configuration_row"},
         "1 note is played as drum hits, one output channel to each key, because the track's name holds a drum "
         "word, though MIDI channel 6 is no drum part and program 48 is melodic"},
        {"drums on channel 10", at_115_bpm({one_note("Drums", 10, 0, 36)}), 0, {}, ""},
        {"drum bank on channel 2", at_115_bpm({one_note("Kit", 2, 0, 36, {0xB1, 0, 127})}), 0, {"drum_rule"},
         "1 note is played as melodic notes of program 0, though bank select 127 on MIDI channel 2 chooses a drum "
         "set there"},
        {"drum bank on channel 10", at_115_bpm({one_note("Kit", 10, 0, 36, {0xB9, 0, 127})}), 0, {}, ""},
        {"drum bank by name", at_115_bpm({one_note("Drums", 2, 0, 36, {0xB1, 0, 120})}), 0, {"drum_rule"},
         "because the track's name holds a drum word"},
        {"melodic bank", at_115_bpm({one_note("Piano", 2, 0, 60, {0xB1, 0, 8})}), 0, {}, ""},
        {"program without a row", at_115_bpm({one_note("Organ", 1, 19, 60)}), 0, {"configuration_row"},
         "program 19 has no row: extend the *program section with rows up to program 19"},
        {"drum key without a row", at_115_bpm({one_note("Kit", 10, 0, 40)}), 0, {"configuration_row"},
         "drum key 40 has no row"},
        {"folded", at_115_bpm({one_note("Piano", 1, 0, 100)}), 0, {"folded_keys"},
         "1 note of program 0 from key 100 to 100 fold by octaves (octave shift 1 keeps keys 0 to 95): transpose "
         "them 1 octave down, or give the program an octave shift of 0 in its row"},
    };
    for (const auto& c : cases) {
        Configuration config = fixture_config();
        config.sustain = c.sustain;
        const ComparisonReport r = compare_bytes(c.song, convert_song(c.song, config), &config);
        std::vector<std::string> kinds;
        for (const AdviceLine& a : r.advice)
            kinds.push_back(a.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name << "\n" << report_text(r);
        if (!r.advice.empty()) {
            EXPECT_NE(r.advice[0].text.find(c.says), std::string::npos) << c.name << ": " << r.advice[0].text;
        }
        const std::string text = report_text(r);
        EXPECT_NE(text.find(r.advice.empty() ? "\nWhat to change: none\n" : "\nWhat to change: "), std::string::npos)
            << c.name;
    }
}

// Tracks 1 and 2 both mark their channels 0; without a name on track 2 the
// border lies where the channels begin to play track 2's notes.
TEST(Tracks, OneAndTwoAreToldApartByTheirNotes)
{
    for (int chord : {1, 3}) {
        TrackBuilder one, two;
        for (int k = 0; k < chord; ++k)
            one.event(0, {0x90, 60 + 4 * k, 100});
        one.event(96, {0x80, 60, 0});
        for (int k = 1; k < chord; ++k)
            one.event(0, {0x80, 60 + 4 * k, 0});
        one.end();
        two.event(48, {0x90, 72, 100}).event(24, {0x90, 74, 100}).event(24, {0x80, 72, 0}).event(0, {0x80, 74, 0}).end();
        const ComparisonReport r = compare_converted(smf_file(1, 96, {one, two}));
        EXPECT_EQ(r.unexplained.count(), 0) << chord << " notes in track 1";
        EXPECT_EQ(r.missing.count(), 0) << chord << " notes in track 1";
        std::vector<int> tracks;
        for (const RoomLine& line : r.room)
            if (line.kind == RoomKind::Channel)
                tracks.push_back(line.track);
        std::vector<int> expected(static_cast<std::size_t>(chord), 1);
        expected.insert(expected.end(), {2, 2});
        EXPECT_EQ(tracks, expected);
    }
}

TEST(NoteNames, KeySixtyIsMiddleCAndANoteByteIsItsKey)
{
    const std::pair<int, const char*> names[] = {{60, "C4"}, {66, "F#4"}, {48, "C3"}, {59, "B3"},
                                                 {0, "C-1"}, {127, "G9"}, {-1, "B-2"}, {-12, "C-2"}};
    for (const auto& n : names)
        EXPECT_EQ(note_name(n.first), n.second) << n.first;
}

// F#4 left sounding at the end of its track: the listing, the piano roll's
// pitch axis and the comparison's finding name it alike.
TEST(NoteNames, TheListingTheRollAndTheReportAgree)
{
    TrackBuilder t = named_track("Piano");
    t.event(0, {0xC0, 0}).event(0, {0x90, 66, 100}).end(192);
    const Bytes smf = song_of({t});
    const Bytes fm = convert_song(smf);
    EXPECT_NE(list_fm(fm, "song.fm").text.find("note F#4, open"), std::string::npos);
    EXPECT_NE(export_svg(fm).find("fill=\"#707070\">F#4</text>"), std::string::npos);
    const Configuration config = fixture_config();
    EXPECT_NE(report_text(compare_bytes(smf, fm, &config)).find(": F#4 (66) "), std::string::npos);
}

TEST(Files, RefusedWithTheirProblem)
{
    const Bytes smf = song_of({named_track("Empty").end()});
    const Bytes fm = convert_song(smf);
    TrackBuilder unended = named_track("Cut");
    unended.event(0, {0x90, 60, 100});
    const struct {
        Bytes song;
        Bytes image;
        const char* message;
    } cases[] = {
        {fm, fm, "song.mid: not a Standard MIDI File (no MThd header chunk)"},
        {smf, smf, "song.fm: not an .fm file (it does not begin with RZKM)"},
        {concat({header_chunk(2, 1, 96), track_chunk(TrackBuilder().end())}), fm,
         "song.mid: a MIDI file of format 2, which the converter does not convert"},
        {concat({header_chunk(1, 1, 0xE728), track_chunk(TrackBuilder().end())}), fm,
         "song.mid: a time base that is not ticks per quarter note, which the converter refuses"},
        {smf_file(1, 96, {unended}), fm, "song.mid: track 1 ends without its end-of-track event"},
        {smf, Bytes(fm.begin(), fm.begin() + 100), "song.fm: not an .fm file: file is 100 bytes, shorter than the "
                                                   "2063-byte header"},
    };
    for (const auto& c : cases) {
        try {
            compare_bytes(c.song, c.image, nullptr);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const CompareError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
}
