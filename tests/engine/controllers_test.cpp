// Control change, program change, pressure and pitch bend: settings kept per
// MIDI channel and per track, re-sent on every sounding slot (the wait, 0x74,
// the parameter command, the note byte), under running status like the first
// event of a run.
//
// Expected bytes were worked out from the converter's rules: division 480,
// program 0 is voice 10 with envelope 1 and octave 1 (note byte = key), so a
// note of velocity 100 at channel volume 110 has the level 119 (0x77) and
// brings 73 0A 78 10 on a fresh slot. Detunes for bend-range 2: bend 0 gives
// -446 (7E 42 FE), 80 gives 120 (77 78), 64 gives 0 (77 00); for range 12,
// bend 0 gives -2048 (7E 00 F8).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drum_fixture.h"
#include "engine_support.h"

namespace {
const std::string kPreamble = "FE 00 7F 01 E3 0A 75 ";
const std::string kStart = "FE 00 7F 01 E3 0A ";
// A first note of program 0 at velocity 100 on a fresh slot.
const std::string kFirstNote = "6D 77 73 0A 78 10 ";

std::string progress_line(int track, const TrackBuilder& t)
{
    char line[32];
    std::snprintf(line, sizeof line, "trk %2d [%5zu] ", track, t.bytes.size());
    return line;
}

TEST(Controllers, VolumeOnSilentSlotsWritesNothingButOpensSlotZero)
{
    TrackBuilder first;
    first.event(0, {0xB0, 7, 100}).end();
    // The channel volume of 100 carries over to the next track.
    TrackBuilder second;
    second.event(0, {0x90, 60, 100}).event(480, {0x80, 60, 64}).end();
    Converted r = convert(song({first, second}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    EXPECT_EQ(channels_hex(r.image), hex_list({kPreamble + "FF FF", kStart + "6D 76 73 0A 78 10 3C 30 75 FF FF"}));
    EXPECT_EQ(r.console, progress_line(1, first) + ".\n" + progress_line(2, second) + ".\n\n2 Channels in FM File\n");
}

TEST(Controllers, PanRefreshesOnlySoundingSlots)
{
    TrackBuilder t;
    t.event(0, {0x90, 60, 100})
        .event(0, {62, 100})
        .event(0, {64, 100})
        .event(240, {0x80, 62, 64})   // slot 1 falls silent
        .event(240, {0xB0, 10, 32})
        .event(240, {0x90, 62, 100})  // slot 1 again: its pan is still 64
        .end(240);
    Converted r = convert(song({t}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    // (32 - 64) / 8 = -4.
    EXPECT_EQ(channels_hex(r.image), hex_list({kStart + kFirstNote + "3C 30 74 70 FC 3C FF FF",
                                            kStart + kFirstNote + "BE 75 30 70 FC 3E FF FF",
                                            kStart + kFirstNote + "40 30 74 70 FC 40 FF FF"}));
}

TEST(Controllers, DataEntrySetsTheBendRangeOnlyForParameterZero)
{
    const auto note_and_bend = [](TrackBuilder& t) {
        t.event(240, {0x90, 60, 100}).event(480, {0xE0, 0x00, 0x00}).end();
    };
    TrackBuilder selected;   // 101 0 and, under running status, 100 0
    selected.event(0, {0xB0, 101, 0}).event(0, {100, 0}).event(240, {0xB0, 6, 12});
    note_and_bend(selected);
    TrackBuilder fine_tuning;   // 101 0, 100 1: not the bend range
    fine_tuning.event(0, {0xB0, 101, 0}).event(0, {0xB0, 100, 1}).event(240, {0xB0, 6, 64});
    note_and_bend(fine_tuning);
    TrackBuilder other_parameter;   // non-registered 1 0 (controllers 99 and 98)
    other_parameter.event(0, {0xB0, 99, 1}).event(0, {0xB0, 98, 0}).event(240, {0xB0, 6, 12});
    note_and_bend(other_parameter);
    TrackBuilder unselected;
    unselected.event(240, {0xB0, 6, 12});
    note_and_bend(unselected);
    TrackBuilder earlier_track;   // a selection does not outlive its track
    earlier_track.event(0, {0xB0, 101, 0}).event(0, {0xB0, 100, 1}).end();

    // The note at tick 480 ends the preamble's rest with 48 ticks; the bend
    // 48 ticks later re-sends the detune.
    const std::string range_12 = kPreamble + "30 " + kFirstNote + "3C 30 74 7E 00 F8 3C FF FF";
    const std::string range_2 = kPreamble + "30 " + kFirstNote + "3C 30 74 7E 42 FE 3C FF FF";
    struct Case {
        const char* what;
        std::vector<TrackBuilder> tracks;
        std::string channel;
    };
    const std::vector<Case> cases = {
        {"65 00, 64 00, then 06 0C", {selected}, range_12},
        {"65 00, 64 01, then 06 40", {fine_tuning}, range_2},
        {"63 01, 62 00, then 06 0C", {other_parameter}, range_2},
        {"06 0C without selection", {unselected}, range_12},
        {"06 0C after a selection in an earlier track", {earlier_track, unselected}, range_12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Converted r = convert(song(c.tracks), drum_configuration());
        ASSERT_FALSE(r.fatal) << r.console;
        EXPECT_EQ(channels_hex(r.image), hex_list({c.channel}));
    }
}

TEST(Controllers, RunningStatusProgramChangeSelectsTheLastProgram)
{
    // Program 7 is voice 17 with envelope 3; for drums it selects set 1
    // (key 38: voice 205, envelope 1, pan 0 gives -16, note 0x32).
    TrackBuilder melodic;
    melodic.event(0, {0xC0, 5}).event(240, {7}).event(240, {0x90, 60, 100}).event(480, {0x80, 60, 64}).end();
    TrackBuilder next_track;   // the channel keeps program 7
    next_track.event(0, {0x90, 60, 100}).event(480, {0x80, 60, 64}).end();
    Converted r = convert(song({melodic, next_track}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    EXPECT_EQ(channels_hex(r.image), hex_list({kPreamble + "30 6D 77 73 11 78 12 3C 30 75 FF FF",
                                            kStart + "6D 77 73 11 78 12 3C 30 75 FF FF"}));

    TrackBuilder drums;
    drums.event(0, {0xC9, 5}).event(240, {7}).event(240, {0x99, 38, 100}).end();
    r = convert(song({drums}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    EXPECT_EQ(channels_hex(r.image),
              hex_list({kPreamble + "30 72 02 01 73 CD FC 1A 7F 00 7B 01 78 10 70 F0 6D 78 32 FF FF"}));
}

TEST(Controllers, PitchBendResendsTheDetuneWhateverItsLowByte)
{
    struct Case {
        const char* what;
        TrackBuilder track;
        std::string channel;
    };
    const std::vector<Case> cases = {
        {"centre, low byte 00", TrackBuilder().event(0, {0x90, 60, 100}).event(480, {0xE0, 0x00, 0x40}).end(),
         kStart + kFirstNote + "3C 30 74 77 00 3C FF FF"},
        {"centre, low byte 7F", TrackBuilder().event(0, {0x90, 60, 100}).event(480, {0xE0, 0x7F, 0x40}).end(),
         kStart + kFirstNote + "3C 30 74 77 00 3C FF FF"},
        // Bend 80 gives 120, then back to the centre under running status.
        {"running status",
         TrackBuilder().event(0, {0x90, 60, 100}).event(480, {0xE0, 0x00, 0x50}).event(240, {0x00, 0x40}).end(),
         kStart + kFirstNote + "3C 30 74 77 78 BC 74 77 00 3C FF FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Converted r = convert(song({c.track}), drum_configuration());
        ASSERT_FALSE(r.fatal) << r.console;
        EXPECT_EQ(channels_hex(r.image), hex_list({c.channel}));
    }
}

TEST(Controllers, PressureOnlyAdvancesTheTime)
{
    TrackBuilder only;
    only.event(0, {0xA0, 60, 64}).event(240, {0xD0, 80}).event(240, {96}).end();
    Converted r = convert(song({only}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    EXPECT_EQ(r.image.size(), 2063u);
    EXPECT_EQ(r.console, progress_line(1, only) + "\n\n0 Channels in FM File\n");

    // Both kinds under running status, then a note 960 ticks in (96 output ticks).
    TrackBuilder before_note;
    before_note.event(0, {0xA0, 60, 64})
        .event(240, {60, 80})
        .event(240, {0xD0, 80})
        .event(240, {96})
        .event(240, {0x90, 60, 100})
        .end();
    r = convert(song({before_note}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    EXPECT_EQ(channels_hex(r.image), hex_list({kPreamble + "60 " + kFirstNote + "3C FF FF"}));
}

TEST(Controllers, VolumeAndExpressionOnADrumChannelUseTheDrumLevelOfKeyZero)
{
    TrackBuilder t;
    t.event(0, {0x90, 60, 100}).event(480, {0xB9, 7, 100}).event(480, {0xB9, 11, 80}).end();
    Converted r = convert(song({t}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    // Key 0 of drum set 0 has the level offset 6: volume 100 gives 123 (0x7B),
    // then expression 80 gives 116 (0x74). The melodic levels would be 118 and 111.
    EXPECT_EQ(channels_hex(r.image), hex_list({kStart + kFirstNote + "3C 30 74 6D 7B 3C 30 74 6D 74 3C FF FF"}));
}

TEST(Controllers, ModulationSendsAndIgnoredControllers)
{
    TrackBuilder t;
    t.event(0, {0x90, 60, 100})
        .event(480, {0xB0, 1, 64})    // depth 64 / 11 = 5
        .event(480, {0xB0, 1, 5})     // depth 0: modulation off
        .event(480, {0xB0, 91, 127})  // the sends write nothing ...
        .event(0, {0xB0, 93, 127})
        .event(0, {0xB0, 64, 127})    // ... nor does a controller not handled
        .event(480, {0x80, 60, 64})
        .event(240, {0x90, 62, 100})  // ... but raise the next level by 127 / 50 + 127 / 23
        .end();
    Converted r = convert(song({t}), drum_configuration());
    ASSERT_FALSE(r.fatal) << r.console;
    EXPECT_EQ(channels_hex(r.image), hex_list({kStart + kFirstNote + "3C 30 74 E4 05 3C 30 74 E5 3C 60 F5 6D 7C 3E FF FF"}));
}
}
