#include <gtest/gtest.h>

#include "fm_fixture.h"
#include "rzk/midi_export.h"

namespace {
FmFixture playback_fixture()
{
    FmFixture f;
    f.has_title = true;
    f.title = "Song";
    // Tempo 28 and 3/4 at 0; a note tied on across a level change, then tied
    // to another pitch (a new note); a repeat whose first pass changes the
    // default length for the second; a note left open at the end.
    f.channels.push_back(concat({preamble_hex(), from_hex("71 1C 00 FB 30 00 03 04 6D 70 70 00 77 07 E4 02"
                                                          " 30 30 74 6D 7A 30 18 74 32 18 75 18"
                                                          " 60 02 F5 6A 0C B0 61 E5 7E 80 00 34 FF FF")}));
    // A name, a tempo at 48 in a later channel, a note without any level.
    f.channels.push_back(concat({preamble_hex(), from_hex("FD 04 4C 65 61 64 75 30 71 1D 00 3C 0C 75 FF FF")}));
    // A drum channel.
    f.channels.push_back(concat({preamble_hex(), from_hex("73 01 FC 24 7F 00 7B 01 78 11 70 04 72 02 01 6D 7F"
                                                          " A4 75 FF FF")}));
    return f;
}

TEST(FmMidi, RendersNotesTiesRepeatsAndChannelCommands)
{
    SmfImage smf = read_midi(export_midi(fm_image(playback_fixture())));
    EXPECT_EQ(smf.format, 1);
    EXPECT_EQ(smf.tracks, 3);
    EXPECT_EQ(smf.division, 48);
    EXPECT_EQ(smf.track_ends, (std::vector<std::uint32_t>{192, 192, 192}));

    const std::vector<SmfNote> notes = {
        {0, 0, 0x30, 105, 0, 72},    // level 112; the tie holds through the new level
        {0, 0, 0x32, 119, 72, 24},   // level 122
        {0, 0, 0x30, 119, 144, 12},  // first pass: rest 24, then the default becomes 12
        {0, 0, 0x30, 119, 168, 12},  // second pass: rest 12
        {0, 0, 0x34, 119, 180, 12},  // open at the end: the default length
        {1, 1, 0x3C, 1, 48, 12},     // no level in the channel: level 0
        {2, 9, 0x30, 127, 0, 24},    // drums on channel 10, at the key of the pitch group FC 24
    };
    EXPECT_EQ(smf.notes, notes);

    const std::vector<TrackEvent> events = {
        {0, 0, concat({from_hex("FF 03 04"), ascii("Song")})},
        {0, 0, from_hex("FF 51 03 07 6E 2D")},      // 28: 3450 / 28 bpm
        {0, 0, from_hex("FF 58 04 03 02 18 08")},
        {0, 0, from_hex("B0 0A 40")},               // pan 0
        {0, 0, from_hex("E0 79 40")},               // detune 7: 8313
        {0, 0, from_hex("B0 01 16")},               // modulation depth 2
        {0, 48, from_hex("FF 51 03 07 B2 1C")},     // 29, from channel 2
        {0, 180, from_hex("B0 01 00")},             // modulation off
        {0, 180, from_hex("E0 06 51")},             // detune 128: 10374
        {1, 0, concat({from_hex("FF 03 04"), ascii("Lead")})},
        {2, 0, from_hex("B9 0A 50")},               // drum pan 4
    };
    EXPECT_EQ(smf.events, events);
}

TEST(FmMidi, GivesEveryMelodicChannelItsOwnMidiChannelLeavingOutTen)
{
    FmFixture f;
    for (int i = 0; i < 17; ++i)
        f.channels.push_back(i == 2 ? concat({preamble_hex(), from_hex("72 02 01 A4 75 FF FF")})
                                    : concat({preamble_hex(), from_hex("B0 75 FF FF")}));
    SmfImage smf = read_midi(export_midi(fm_image(f)));
    std::vector<int> channels;
    for (const SmfNote& n : smf.notes)
        channels.push_back(n.channel);
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 9, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 0}));
}

TEST(FmMidi, FileWithoutChannelsHasOneTrackWithTheTitle)
{
    FmFixture f;
    f.has_title = true;
    f.title = "Empty";
    SmfImage smf = read_midi(export_midi(fm_image(f)));
    EXPECT_EQ(smf.tracks, 1);
    EXPECT_EQ(smf.events, (std::vector<TrackEvent>{{0, 0, concat({from_hex("FF 03 05"), ascii("Empty")})}}));
}

TEST(FmMidi, RefusesFilesItCannotPlayWhole)
{
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {"30 30 75", "channel 1 at 2064: the stream runs past the end of the file without its terminator FF FF"},
        // 255 x 255 x 255 passes of a rest, counted without playing them.
        {"60 FF 60 FF 60 FF 75 C0 61 61 61 75 FF FF", "the music lasts 3183624000 ticks, too long for a MIDI file"},
        // Notes, texts and ties in nested repeats: each kept note or text
        // byte, and each item played, counts against the limits.
        {"60 FF 60 FF 60 FF 30 01 61 61 61 75 FF FF",
         "channel 1 at 2064: the playback is too long to render: more than 1114112 notes, events and text bytes, "
         "repeats unrolled"},
        {"60 FF 60 FF FD 20 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 "
         "41 41 41 75 01 61 61 75 FF FF",
         "channel 1 at 2064: the playback is too long to render: more than 1114112 notes, events and text bytes, "
         "repeats unrolled"},
        {"60 FF 60 FF 60 FF 60 FF 74 61 61 61 61 75 FF FF",
         "channel 1 at 2064: the playback is too long to render: more than 20000000 items played in repeat sections"},
        {"60 FF 60 FF 60 FF 60 FF 60 FF 75 C0 61 61 61 61 61 30 30 75 FF FF",
         "channel 1 at 2064: the playback is too long to render: more than 1099511627776 ticks"},
    };
    for (const auto& c : cases) {
        FmFixture f;
        f.channels.push_back(concat({preamble_hex(), from_hex(c.body)}));
        try {
            export_midi(fm_image(f));
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const FmError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(FmMidi, StepsOverSectionsWithNothingToPlayAsIfPlayed)
{
    const struct {
        const char* body;
        std::vector<SmfNote> notes;
    } cases[] = {
        // A tie still joins across a section of commands only ...
        {"30 30 74 60 02 6A 0C 61 30 30 75 FF FF", {{0, 0, 0x30, 1, 0, 96}}},
        // ... but not across one with a rest in it.
        {"30 30 74 60 02 75 10 61 30 30 75 FF FF", {{0, 0, 0x30, 1, 0, 48}, {0, 0, 0x30, 1, 80, 48}}},
        // The default length that a section leaves; 255 x 255 long rests.
        {"60 03 6A 0C F5 61 B0 60 FF 60 FF 75 C0 61 61 30 30 75 FF FF",
         {{0, 0, 0x30, 1, 36, 12}, {0, 0, 0x30, 1, 12484848, 48}}},
    };
    for (const auto& c : cases) {
        FmFixture f;
        f.channels.push_back(concat({preamble_hex(), from_hex(c.body)}));
        EXPECT_EQ(read_midi(export_midi(fm_image(f))).notes, c.notes) << c.body;
    }
}

TEST(FmMidi, ScalesLevelPanAndDetune)
{
    const int levels[][2] = {{38, 1}, {40, 1}, {112, 105}, {124, 122}, {127, 127}, {255, 127}};
    for (const auto& l : levels)
        EXPECT_EQ(level_to_velocity(l[0]), l[1]) << "level " << l[0];
    const int pans[][3] = {{-8, 0, 0}, {0, 0, 64}, {7, 0, 120}, {-16, 1, 0}, {15, 1, 124}};
    for (const auto& p : pans)
        EXPECT_EQ(pan_to_controller(p[0], p[1] != 0), p[2]) << "pan " << p[0];
    // A ratio of 1 + d / 4096, 4096 bend steps to the semitone.
    const int detunes[][2] = {{0, 8192}, {127, 10357}, {-446, 17}, {502, 16383}, {-4096, 0}};
    for (const auto& d : detunes)
        EXPECT_EQ(detune_to_bend(d[0]), d[1]) << "detune " << d[0];
}
}
