// Drum notes: one slot per drum key, hits of at most 96 output ticks with the
// rest of the interval as a rest, the drum voice group, the drum set chosen by
// the track's program, and the slot-0 reuse after another kind of event.
//
// Every expected byte below was worked out from the rules of the converter:
// division 480 (480 SMF ticks = 48 output ticks), the channel volume 110,
// expression 127, no switches or sends, so a hit of velocity 100 on a key
// with level offset 0 has the level 120 (0x78), velocity 64 gives 113 (0x71),
// a level offset of 5 gives 124 (0x7C), -10 gives 113 (0x71), and a volume
// of 100 gives 119 (0x77).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drum_fixture.h"
#include "engine_support.h"

namespace {
// A slot's preamble in tracks 1 and 2, with and without its opening rest
// (a first event at tick 0 removes the rest by its zero wait).
const std::string kPreamble = "FE 00 7F 01 E3 0A 75 ";
const std::string kStart = "FE 00 7F 01 E3 0A ";
// The drum voice group of key 38 in drum set 0: voice 200, pitch 38 - 12,
// envelope 3, pan 64.
const std::string kVoice38 = "73 C8 FC 1A 7F 00 7B 01 78 12 70 00 ";
// A new drum slot: the drum mode, then the voice group.
const std::string kOpen38 = "72 02 01 " + kVoice38;
const std::string kLevel120 = "6D 78 ";

TrackBuilder hits_of_key_38(const std::vector<std::uint32_t>& deltas)
{
    TrackBuilder t;
    for (std::uint32_t d : deltas)
        t.event(d, {0x99, 38, 100});
    return t.end();
}

struct HitCase {
    const char* what;
    TrackBuilder track;
    std::vector<std::string> channels;
};

TEST(DrumNotes, RepeatedHitsOfOneKeyAsWholeStreams)
{
    const std::vector<HitCase> cases = {
        // 48 ticks each: the third equal wait becomes the default length and
        // the fourth hit uses it; the last hit stays open.
        {"five hits a quarter apart", hits_of_key_38({0, 480, 480, 480, 480}),
         {kStart + kOpen38 + kLevel120 + "2E 30 2E 30 6A 30 AE AE 2E FF FF"}},
        // 192 ticks: a hit of 96 and a rest of 96 each time.
        {"hits a whole note apart", hits_of_key_38({0, 1920, 1920, 1920}),
         {kStart + kOpen38 + kLevel120 + "2E 60 75 60 6A 60 AE F5 AE F5 2E FF FF"}},
        // 240 ticks: a hit of 96 and a rest of 144.
        {"hits 240 ticks apart", hits_of_key_38({0, 2400}),
         {kStart + kOpen38 + kLevel120 + "2E 60 75 90 2E FF FF"}},
        // The second hit at 480 removes the first one's note byte with its
        // zero wait; its own level command stays.
        {"two hits at the same tick",
         TrackBuilder().event(0, {0x99, 38, 100}).event(480, {38, 100}).event(0, {38, 64}).end(),
         {kStart + kOpen38 + kLevel120 + "2E 30 6D 71 2E FF FF"}},
        // Note-offs (also of a key never hit) and note-ons of velocity 0,
        // under running status too, change nothing but the time.
        {"velocity 0 and note-offs",
         TrackBuilder()
             .event(0, {0x99, 38, 100})
             .event(120, {0x89, 38, 64})
             .event(0, {35, 64})
             .event(120, {0x99, 38, 0})
             .event(0, {35, 0})
             .event(240, {0x99, 38, 100})
             .end(),
         {kStart + kOpen38 + kLevel120 + "2E 30 2E FF FF"}},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        Converted r = convert(song({c.track}), drum_configuration());
        ASSERT_FALSE(r.fatal) << r.console;
        EXPECT_EQ(channels_hex(r.image), hex_list(c.channels));
    }
}

TEST(DrumNotes, AlternatingKeysKeepASlotEach)
{
    TrackBuilder t;
    t.event(0, {0x99, 35, 100}).event(240, {38, 100}).event(240, {35, 100}).event(240, {38, 100}).end();
    Converted r = convert(song({t}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    EXPECT_EQ(channels_hex(r.image),
              hex_list({// Key 35: voice 201, pitch 23, envelope 2, pan 20 / 4 = -11, level offset 5.
                         kStart + "72 02 01 73 C9 FC 17 7F 00 7B 01 78 11 70 F5 6D 7C 23 30 23 FF FF",
                         // Key 38 opens slot 1 at tick 240: the rest before it is the default 24.
                         kStart + "F5 " + kOpen38 + kLevel120 + "2E 30 2E FF FF"}));
}

TEST(DrumNotes, EachTrackFindsItsKeysSlotsAfresh)
{
    TrackBuilder first;
    first.event(0, {0x99, 35, 100}).event(240, {38, 100}).end();
    TrackBuilder second;
    second.event(0, {0x99, 38, 100}).event(240, {35, 100}).event(240, {38, 100}).end();
    Converted r = convert(song({first, second}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    const std::string open35 = "72 02 01 73 C9 FC 17 7F 00 7B 01 78 11 70 F5 6D 7C 23 ";
    EXPECT_EQ(channels_hex(r.image), hex_list({kStart + open35 + "FF FF", kStart + "F5 " + kOpen38 + kLevel120 + "2E FF FF",
                                               // The second track opens key 38 first, on its slot 0.
                                               kStart + kOpen38 + kLevel120 + "2E 30 2E FF FF",
                                               kStart + "F5 " + open35 + "FF FF"}));
}

TEST(DrumNotes, ProgramChangeSelectsTheDrumSetAgainBeforeTheNoteByte)
{
    TrackBuilder t;
    t.event(0, {0x99, 38, 100})
        .event(240, {0xC9, 16})    // drum set 2
        .event(240, {0x99, 38, 100})
        .event(240, {0xC9, 24})    // listed as set 3, beyond the count of 3: set 0
        .event(240, {0x99, 38, 100})
        .end();
    Converted r = convert(song({t}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    EXPECT_EQ(channels_hex(r.image),
              hex_list({kStart + kOpen38 + kLevel120 + "2E 30" +
                         // Set 2: level offset -10 gives 113; voice 210, envelope 1,
                         // pan (100 - 64) / 4 = 9, note byte 0x40.
                         " 6D 71 73 D2 FC 1A 7F 00 7B 01 78 10 70 09 40 30" +
                         // Back to set 0 for program 24.
                         " 6D 78 " + kVoice38 + "2E FF FF"}));
    // The PCM table lists the voices used, 200 and 210, in order.
    EXPECT_EQ(r.image.at(9), 2);
    EXPECT_EQ(to_hex(Bytes(r.image.begin() + 272, r.image.begin() + 278)), "10 02 1B 02 FF FF");
    EXPECT_EQ(to_hex(Bytes(r.image.begin() + 528, r.image.begin() + 552)),
              to_hex(concat({{0xC8}, ascii("SNARE.PCM"), {0x00, 0xD2}, ascii("SNARE2.PCM"), {0x00, 0xFF}})));
}

TEST(DrumNotes, FirstKeyTakesSlotZeroThatAControllerOpened)
{
    TrackBuilder t;
    t.event(0, {0xB9, 7, 100}).event(480, {0x99, 38, 100}).end();
    Converted r = convert(song({t}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    // One channel: the key reuses slot 0, whose volume the controller set to 100.
    EXPECT_EQ(channels_hex(r.image), hex_list({kPreamble + "30 " + kOpen38 + "6D 77 2E FF FF"}));
}

TEST(DrumNotes, KeyZeroIsARepeatedHitOnAnOpenSlotWithoutKey)
{
    TrackBuilder t;
    t.event(0, {0xB9, 10, 32}).event(480, {0x99, 0, 100}).end();
    Converted r = convert(song({t}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    // No drum mode command: slot 0 is taken as the key's slot. The voice group
    // follows the level because the slot has no voice yet. Key 0: level offset
    // 6 (124), voice 199, pitch 0 - 12 + 12 = 0, envelope 4, pan 72 / 4 = 2.
    EXPECT_EQ(channels_hex(r.image),
              hex_list({kPreamble + "30 6D 7C 73 C7 FC 00 7F 00 7B 01 78 13 70 02 0C FF FF"}));
}

TEST(DrumNotes, PitchGroupFoldsTheKeyLessTwelveIntoNoteRange)
{
    TrackBuilder t;
    t.event(0, {0x99, 36, 100}).event(0, {5, 100}).event(0, {127, 100}).end();
    Converted r = convert(song({t}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    EXPECT_EQ(channels_hex(r.image),
              hex_list({kStart + "72 02 01 73 CA FC 18 7F 00 7B 01 78 12 70 00 6D 78 24 FF FF",
                         // Key 5 has no row: voice 0, envelope 0 + 15, pan 0 gives -16, note 0.
                         kStart + "72 02 01 73 00 FC 05 7F 00 7B 01 78 0F 70 F0 6D 78 00 FF FF",
                         kStart + "72 02 01 73 CB FC 5B 7F 00 7B 01 78 10 70 0F 6D 78 5F FF FF"}));
}

TEST(DrumNotes, ConfiguredNotesOutsideTheNoteRangeFoldByOctaves)
{
    // Above 95 a note byte would read as a command or a note of the default
    // length; the configured note keeps its pitch class instead.
    const struct {
        int configured;
        const char* written;
    } cases[] = {
        {0, "00"},  {95, "5F"},  {96, "54"},  {100, "58"},     {255, "57"},
        {-1, "0B"}, {-12, "00"}, {-13, "0B"}, {32767, "5B"}, {-32768, "04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        Configuration config = drum_configuration();
        config.drums.sets[0].keys[38].note = static_cast<std::int16_t>(c.configured);
        Converted r = convert(song({hits_of_key_38({0})}), config);
        ASSERT_FALSE(r.fatal) << r.console;
        EXPECT_EQ(channels_hex(r.image), hex_list({kStart + kOpen38 + kLevel120 + c.written + " FF FF"}));
    }
}

TEST(DrumNotes, FortySeventhKeyOfATrackEndsTheConversion)
{
    for (int keys : {46, 47}) {
        SCOPED_TRACE(keys);
        TrackBuilder t;
        t.event(0, {0x99, 40, 100});
        for (int k = 41; k < 40 + keys; ++k)
            t.event(0, {k, 100});
        t.end();
        Converted r = convert(song({t}), drum_configuration());
        if (keys == 46) {
            ASSERT_FALSE(r.fatal) << r.console;
            EXPECT_EQ(channels_of(r.image).size(), 46u);
        } else {
            EXPECT_TRUE(r.fatal);
            const std::string tail = "] Too many chord! Memory over.\n";
            ASSERT_GE(r.console.size(), tail.size());
            EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail);
        }
    }
}
}
