// The sustain pedal applied by the configuration: released keys go on
// sounding on their slots until the pedal of their MIDI channel comes up, a
// re-struck key ends its held note first, the track's end ends what is still
// held, and without the section the pedal changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "engine_support.h"

namespace {
TrackBuilder& on(TrackBuilder& t, std::uint32_t delta, int key, int channel = 0)
{
    return t.event(delta, {0x90 | channel, key, 100});
}

TrackBuilder& off(TrackBuilder& t, std::uint32_t delta, int key, int channel = 0)
{
    return t.event(delta, {0x80 | channel, key, 0x40});
}

TrackBuilder& pedal(TrackBuilder& t, std::uint32_t delta, int value, int channel = 0)
{
    return t.event(delta, {0xB0 | channel, 64, value});
}

Configuration config_with_sustain(std::int16_t sustain)
{
    Configuration config = test_config();
    config.sustain = sustain;
    return config;
}

// Level 119 and the voice of program 0 before the first note of a slot.
const std::string kFirst = kHead + " 6D 77 73 05 78 11";

struct PedalCase {
    const char* name;
    std::vector<std::function<void(TrackBuilder&)>> tracks;   // each ends with its end of track
    std::vector<std::string> applied;                          // channels with *sustain 1
    std::vector<std::string> ignored;                          // with *sustain 0, when shown
};

void PrintTo(const PedalCase& c, std::ostream* os)
{
    *os << c.name;
}

const PedalCase kPedalCases[] = {
    {"a chord released under the pedal sounds until the pedal goes below 64",
     {[](TrackBuilder& t) {
         pedal(t, 0, 127);
         on(on(on(t, 0, 60), 0, 64), 0, 67);
         off(off(off(t, 48, 60), 0, 64), 0, 67);
         pedal(t, 12, 64);   // still down
         pedal(t, 36, 63).end();
     }},
     {kFirst + " 3C 60 75 FF FF", kFirst + " 40 60 75 FF FF", kFirst + " 43 60 75 FF FF"},
     {kFirst + " 3C 30 75 FF FF", kFirst + " 40 30 75 FF FF", kFirst + " 43 30 75 FF FF"}},
    {"a key released before the pedal goes down ends at its release",
     {[](TrackBuilder& t) {
         on(on(t, 0, 60), 0, 64);
         off(t, 24, 60);
         pedal(t, 12, 64);
         off(t, 12, 64);
         pedal(t, 48, 0).end();
     }},
     {kFirst + " BC 75 FF FF", kFirst + " 40 60 75 FF FF"},
     {}},
    {"a key struck again ends its held note at that tick; another held key sounds on",
     {[](TrackBuilder& t) {
         pedal(t, 0, 127);
         on(on(t, 0, 60), 0, 64);
         off(off(t, 24, 60), 0, 64);
         on(t, 24, 60);
         off(t, 24, 60);
         pedal(t, 48, 0).end();
     }},
     {kFirst + " 3C 30 3C 48 75 FF FF", kFirst + " 40 78 75 FF FF"},
     {}},
    // Released twice, the key's notes are held on slots 0 and 1; struck and
    // released again, slot 0 is held last: the next stroke still ends it, as a
    // release would end the first slot sounding the key.
    {"of two held notes of a key, a new stroke ends the one on the lower slot",
     {[](TrackBuilder& t) {
         pedal(t, 0, 127);
         on(on(t, 0, 60), 0, 60);
         off(off(t, 24, 60), 0, 60);
         off(on(t, 24, 60), 24, 60);
         off(on(t, 24, 60), 24, 60);
         pedal(t, 24, 0).end();
     }},
     {kFirst + " 3C 30 3C 30 6A 30 BC 75 FF FF", kFirst + " 3C 90 75 FF FF"},
     {}},
    {"a note-on of velocity 0 is held like a note-off, in running status too",
     {[](TrackBuilder& t) {
         pedal(t, 0, 127);
         on(t, 0, 60).event(48, {0x3C, 0x00});
         pedal(t, 48, 0).end();
     }},
     {kFirst + " 3C 60 75 FF FF"},
     {}},
    {"a held note keeps its slot, so the next note takes another; the pedal frees it",
     {[](TrackBuilder& t) {
         pedal(t, 0, 127);
         on(t, 0, 60);
         on(off(t, 48, 60), 0, 62);
         off(t, 48, 62);
         pedal(t, 48, 0);
         off(on(t, 0, 64), 48, 64).end();
     }},
     {kFirst + " 3C 90 40 30 75 FF FF", kHead + " 75 30 6D 77 73 05 78 11 3E 60 75 FF FF"},
     {kFirst + " 3C 30 3E 30 6A 30 F5 C0 75 FF FF"}},
    // Channel 1 holds its key 60 while channel 2 strikes a key 60 of its own
    // on the next free slot, and releases it after its own pedal came up.
    {"two channels of one track, the pedal down on one of them",
     {[](TrackBuilder& t) {
         pedal(t, 0, 127);
         on(on(t, 0, 60), 0, 67, 1);
         off(off(t, 48, 60), 0, 67, 1);
         on(pedal(t, 12, 127, 1), 0, 60, 1);
         off(pedal(t, 12, 0, 1), 0, 60, 1);
         pedal(t, 24, 0).end();
     }},
     {kFirst + " 3C 60 75 FF FF", kFirst + " 43 30 75 0C 3C 0C 75 FF FF"},
     {}},
    // The end of the track ends the held note as a lifted pedal would, while
    // a note whose key is never released stays open there, its length not
    // written. The next track starts with the pedal up.
    {"the pedal held over the end of the track",
     {[](TrackBuilder& t) {
          pedal(t, 0, 127);
          on(on(t, 0, 60), 0, 64);
          off(t, 48, 60).end(48);
      },
      [](TrackBuilder& t) { off(on(t, 0, 62), 48, 62).end(); }},
     {kFirst + " 3C 60 75 FF FF", kFirst + " 40 FF FF", kFirst + " 3E 30 75 FF FF"},
     {kFirst + " 3C 30 75 FF FF", kFirst + " 40 FF FF", kFirst + " 3E 30 75 FF FF"}},
    {"pedal events alone open no slot",
     {[](TrackBuilder& t) { pedal(pedal(t, 0, 127), 48, 0).end(); },
      [](TrackBuilder& t) { off(on(t, 0, 60), 48, 60).end(); }},
     {kFirst + " 3C 30 75 FF FF"},
     {kFirst + " 3C 30 75 FF FF"}},
};

class SustainPedal : public ::testing::TestWithParam<PedalCase> {};

TEST_P(SustainPedal, Streams)
{
    const PedalCase& c = GetParam();
    std::vector<TrackBuilder> tracks(c.tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i)
        c.tracks[i](tracks[i]);
    const Bytes smf = file_of(tracks);
    Converted applied = convert(smf, config_with_sustain(1));
    ASSERT_FALSE(applied.fatal) << applied.console;
    EXPECT_EQ(channels_hex(applied.image), hex_list(c.applied));
    if (c.ignored.empty())
        return;
    Converted ignored = convert(smf, config_with_sustain(0));
    ASSERT_FALSE(ignored.fatal) << ignored.console;
    EXPECT_EQ(channels_hex(ignored.image), hex_list(c.ignored)) << "*sustain 0";
}

INSTANTIATE_TEST_SUITE_P(Notes, SustainPedal, ::testing::ValuesIn(kPedalCases));

// Held notes take slots like sounding ones: 46 of them fill a track, and the
// pedal's release frees them all for the notes after it.
TrackBuilder held_notes(int count)
{
    TrackBuilder t;
    pedal(t, 0, 127);
    for (int i = 0; i < count; ++i)
        off(on(t, i == 0 ? 0 : 1, 20 + i), 1, 20 + i);
    pedal(t, 1, 0);
    return t;
}

TEST(SustainPedalSlots, FortySixHeldNotesFillATrackAndThePedalFreesThem)
{
    TrackBuilder track = held_notes(46);
    off(on(track, 0, 80), 48, 80).end();
    Converted out = convert(file_of({track}), config_with_sustain(1));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(out.console, progress(1, track) + std::string(46, '.') + "\n\n46 Channels in FM File\n");
}

TEST(SustainPedalSlots, AFortySeventhNoteUnderThePedalEndsTheConversion)
{
    TrackBuilder track = held_notes(47);
    track.end();
    Converted out = convert(file_of({track}), config_with_sustain(1));
    EXPECT_TRUE(out.fatal);
    EXPECT_EQ(out.console, progress(1, track) + "Too many chord! Memory over.\n");
    Converted ignored = convert(file_of({track}), config_with_sustain(0));
    EXPECT_FALSE(ignored.fatal) << ignored.console;
}
}
