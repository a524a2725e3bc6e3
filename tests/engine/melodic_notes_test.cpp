// Melodic notes: key folding, chord slots, release of the first matching
// slot, and the commands that bring a slot up to date before its note byte.
#include <gtest/gtest.h>

#include <functional>

#include "engine_support.h"

namespace {
// Builds short tracks of channel 1 notes, converts them and compares the channel streams with
// hand-written hex. A row of the case table may first change the configuration and then adds its
// events; the shared test body closes the track, converts it and expects one string per slot used.
// The note helpers return the builder they were given, so calls nest and deltas add up from the
// innermost call outwards. The separate slot tests fill 46 slots with a chord, then add one more
// note, with and without a slot released before it.
TrackBuilder& on(TrackBuilder& t, std::uint32_t delta, int key, int velocity = 100)
{
    return t.event(delta, {0x90, key, velocity});
}

TrackBuilder& off(TrackBuilder& t, std::uint32_t delta, int key)
{
    return t.event(delta, {0x80, key, 0x40});
}

struct NoteCase {
    const char* name;
    std::function<void(Configuration&)> configure;
    std::function<void(TrackBuilder&)> events;   // the end of track follows
    std::vector<std::string> channels;
};

void no_change(Configuration&) {}

void octave(Configuration& config, int value)
{
    // Row 0 is the program in force until a program change arrives. Octave 1 keeps the key as its
    // note byte and octave 0 lowers it by 12. Folding moves in whole octaves as well: at octave 1,
    // key 127 minus 36 is 91, or 5B.
    config.programs.rows[0].octave = static_cast<std::int16_t>(value);
}

const std::string kFirst = kHead + " 6D 77 73 05 78 11";   // level 119, voice of program 0

// The streams read in pairs: 3C 30 is note byte 60 held for 48 ticks, 75 30 a rest of 48. A rest
// of 24 ticks is the single byte F5.
const NoteCase kNoteCases[] = {
    {"octave 0: key 60 is note byte 48",
     [](Configuration& c) { octave(c, 0); },
     [](TrackBuilder& t) { off(on(t, 0, 60), 48, 60); },
     {kFirst + " 30 30 75 FF FF"}},
    {"octave 0: key 5 folds up to 17",
     [](Configuration& c) { octave(c, 0); },
     [](TrackBuilder& t) { off(on(t, 0, 5), 48, 5); },
     {kFirst + " 05 30 75 FF FF"}},
    {"octave 0: key 120 folds down to 96",
     [](Configuration& c) { octave(c, 0); },
     [](TrackBuilder& t) { off(on(t, 0, 120), 48, 120); },
     {kFirst + " 54 30 75 FF FF"}},
    {"octave 2: key 90 folds to 78",
     [](Configuration& c) { octave(c, 2); },
     [](TrackBuilder& t) { off(on(t, 0, 90), 48, 90); },
     {kFirst + " 5A 30 75 FF FF"}},
    {"octave 1: key 127 folds down three octaves",
     no_change,
     [](TrackBuilder& t) { off(on(t, 0, 127), 48, 127); },
     {kFirst + " 5B 30 75 FF FF"}},
    {"chord on slots 0 1 2; the freed middle slot takes the next note",
     no_change,
     [](TrackBuilder& t) {
         // Key 64 leaves slot 1 at tick 48 and key 72 starts at tick 96, so that slot reads 48
         // ticks of note, 48 of rest and 96 of the new note (48 60). Slots 0 and 2 hold for 192
         // ticks, or C0.
         on(on(on(t, 0, 60), 0, 64), 0, 67);
         off(t, 48, 64);
         on(t, 48, 72);
         off(off(off(t, 96, 60), 0, 67), 0, 72);
     },
     {kFirst + " 3C C0 75 FF FF", kFirst + " 40 30 75 30 48 60 75 FF FF", kFirst + " 43 C0 75 FF FF"}},
    {"the same key twice: the first note-off releases the lower slot",
     no_change,
     [](TrackBuilder& t) { off(off(on(on(t, 0, 60), 0, 60), 48, 60), 48, 60); },
     {kFirst + " 3C 30 75 FF FF", kFirst + " 3C 60 75 FF FF"}},
    {"velocity 0 is a note-off",
     no_change,
     [](TrackBuilder& t) { on(on(t, 0, 60), 48, 60, 0); },
     {kFirst + " 3C 30 75 FF FF"}},
    {"a note released where it starts leaves its commands and a rest",
     no_change,
     [](TrackBuilder& t) { off(on(off(on(t, 24, 60), 0, 60), 24, 60), 48, 60); },
     {kHead + " F5 6D 77 73 05 78 11 F5 3C 30 75 FF FF"}},
    {"a zero-length rest vanishes; a new velocity resends the level",
     no_change,
     [](TrackBuilder& t) { off(on(off(on(t, 0, 60), 48, 60), 0, 62, 64), 48, 62); },
     {kFirst + " 3C 30 6D 70 3E 30 75 FF FF"}},
    {"folded key 0 leaves the slot silent",
     no_change,
     [](TrackBuilder& t) { off(off(on(on(t, 0, 0), 48, 60), 48, 60), 48, 0); },
     {kFirst + " 00 30 3C 30 6A 30 F5 75 FF FF"}},
    {"note-offs without a sounding key write nothing",
     no_change,
     [](TrackBuilder& t) { off(off(on(off(t, 0, 60), 48, 60), 0, 62), 48, 60); },
     {kHead + " 75 30 6D 77 73 05 78 11 3C 30 75 FF FF"}},
    {"level, pan, modulation, detune, voice, note byte",
     no_change,
     [](TrackBuilder& t) {
         // The changes arrive before any note exists, yet the stream opens with the level 6D 77,
         // which comes from the velocity of the later note.
         t.event(0, {0xB0, 0x0A, 0x00}).event(0, {0xB0, 0x01, 0x7F}).event(0, {0xE0, 0x00, 0x48});
         off(on(t, 0, 60), 48, 60);
     },
     {kHead + " 6D 77 70 F8 E4 0B 77 3B 73 05 78 11 3C 30 75 FF FF"}},
    {"a pan set while the slot is silent comes before its next note",
     no_change,
     [](TrackBuilder& t) {
         // The note is released first, so the pan change meets a slot with nothing sounding. Level
         // and voice have not changed and are not sent again; 70 F8 alone precedes the second note
         // byte.
         off(on(t, 0, 60), 48, 60);
         t.event(0, {0xB0, 0x0A, 0x00});
         off(on(t, 0, 62), 48, 62);
     },
     {kFirst + " 3C 30 70 F8 3E 30 75 FF FF"}},
    {"likewise a modulation",
     no_change,
     [](TrackBuilder& t) {
         off(on(t, 0, 60), 48, 60);
         t.event(0, {0xB0, 0x01, 0x7F});
         off(on(t, 0, 62), 48, 62);
     },
     {kFirst + " 3C 30 E4 0B 3E 30 75 FF FF"}},
    {"likewise a bend",
     no_change,
     [](TrackBuilder& t) {
         off(on(t, 0, 60), 48, 60);
         t.event(0, {0xE0, 0x00, 0x48});
         off(on(t, 0, 62), 48, 62);
     },
     {kFirst + " 3C 30 77 3B 3E 30 75 FF FF"}},
    {"extra voice command when extra_voice_value is set",
     [](Configuration& c) {
         c.programs.rows[0].extra_voice_value = 9;
         c.programs.rows[0].extra_voice_parameter = 4;
     },
     [](TrackBuilder& t) { off(on(t, 0, 60), 48, 60); },
     {kHead + " 6D 77 73 05 78 11 76 0A 00 01 04 09 00 3C 30 75 FF FF"}},
    {"a program change selects the new voice at the next note",
     [](Configuration& c) {
         // Level 119 still holds, so the voice commands 73 07 78 12 are enough before the note.
         // Octave 1 leaves key 62 as 3E; the next case differs in the octave alone and gets 62 +
         // 12 = 74, or 4A.
         c.programs.rows[1].pcm_number = 7;
         c.programs.rows[1].envelope = 3;
         c.programs.rows[1].octave = 1;
     },
     [](TrackBuilder& t) {
         off(on(t, 0, 60), 48, 60);
         t.event(0, {0xC0, 0x01});
         off(on(t, 0, 62), 48, 62);
     },
     {kFirst + " 3C 30 73 07 78 12 3E 30 75 FF FF"}},
    {"a program change to another octave folds the next key by it",
     [](Configuration& c) {
         c.programs.rows[1].pcm_number = 7;
         c.programs.rows[1].envelope = 3;
         c.programs.rows[1].octave = 2;
     },
     [](TrackBuilder& t) {
         off(on(t, 0, 60), 48, 60);
         t.event(0, {0xC0, 0x01});
         off(on(t, 0, 62), 48, 62);
     },
     {kFirst + " 3C 30 73 07 78 12 4A 30 75 FF FF"}},
    {"running status note events",
     no_change,
     [](TrackBuilder& t) {
         on(t, 0, 60);
         // These events have no status byte and inherit 0x90 from the note before. Key 64 starts
         // on slot 1, then velocity 0 ends both keys at tick 48.
         t.event(0, {0x40, 0x64}).event(48, {0x3C, 0x00}).event(0, {0x40, 0x00});
     },
     {kFirst + " 3C 30 75 FF FF", kFirst + " 40 30 75 FF FF"}},
};

class MelodicNotes : public ::testing::TestWithParam<NoteCase> {};

// GoogleTest finds this function by argument-dependent lookup; without it a failure would print
// the struct as raw bytes.
void PrintTo(const NoteCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(MelodicNotes, Streams)
{
    const NoteCase& c = GetParam();
    Configuration config = test_config();
    c.configure(config);
    TrackBuilder track;
    c.events(track);
    track.end();
    Converted out = convert(file_of({track}), config);
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_hex(out.image), hex_list(c.channels)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Notes, MelodicNotes, ::testing::ValuesIn(kNoteCases));

TrackBuilder chord_of(int notes)
{
    TrackBuilder t;
    for (int i = 0; i < notes; ++i)
        on(t, 0, 20 + i);
    // The first note-off carries the whole 48 ticks and the others follow at delta 0, so the notes
    // end together. The keys differ, so each note-off has one slot to match.
    for (int i = 0; i < notes; ++i)
        off(t, i == 0 ? 48 : 0, 20 + i);
    return t.end();
}

TEST(MelodicSlots, FortySixNotesSoundTogether)
{
    TrackBuilder track = chord_of(46);
    Converted out = convert(file_of({track}));
    ASSERT_FALSE(out.fatal) << out.console;
    std::vector<std::string> channels = channels_hex(out.image);
    ASSERT_EQ(channels.size(), 46u);
    EXPECT_EQ(channels[45], to_hex(from_hex(kFirst + " 41 30 75 FF FF")));   // key 65 on slot 45
    EXPECT_EQ(out.console, progress(1, track) + std::string(46, '.') + "\n\n46 Channels in FM File\n");
}

TEST(MelodicSlots, TheFortySeventhNoteEndsTheConversion)
{
    TrackBuilder track = chord_of(47);
    Converted out = convert(file_of({track}));
    EXPECT_TRUE(out.fatal);
    // The message comes straight after the progress text with no dot between them, unlike the 46
    // dots of a chord that fits.
    EXPECT_EQ(out.console, progress(1, track) + "Too many chord! Memory over.\n");
}

TEST(MelodicSlots, AReleasedSlotIsReusedInsteadOfAFortySeventh)
{
    TrackBuilder t;
    for (int i = 0; i < 46; ++i)
        on(t, 0, 20 + i);
    // Key 30 is the eleventh note and sits on slot 10. Key 80 takes that slot at the same tick, so
    // no rest separates them. It is never released and the track ends at once, so the stream stops
    // at the bare note byte 50, without a length or a 75.
    off(t, 48, 30);
    on(t, 0, 80);
    t.end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    std::vector<std::string> channels = channels_hex(out.image);
    ASSERT_EQ(channels.size(), 46u);
    EXPECT_EQ(channels[10], to_hex(from_hex(kFirst + " 1E 30 50 FF FF")));
}
}
