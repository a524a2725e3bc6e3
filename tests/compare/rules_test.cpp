// What the whole reports do not show on their own: the sustain pedal as the
// configuration applies it or not, which tracks get which channels when
// tracks 1 and 2 share their mark, and the files a comparison refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "compare/compare_error.h"
#include "compare/report_text.h"
#include "compare_fixture.h"
#include "rzk/listing.h"
#include "rzk/note_name.h"
#include "rzk/svg_export.h"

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
