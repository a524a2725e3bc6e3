// Meta events: tempo and time signature on slot 0, names as the title or as
// text commands, drum tracks by name, and the fixed-length checks.
#include <gtest/gtest.h>

#include "engine_support.h"

namespace {
// Feeds meta events through the converter and checks the channel streams, the title field at 1808
// of the image, the console text and the drum state. Tempo, time signature and the names of later
// tracks become commands in slot 0, so they are tried on a silent slot and during a held note,
// which then has to be split. A name in the first track becomes the title instead, and a name with
// a drum keyword also switches the rest of its track to drums. Malformed tracks are built from raw
// bytes, which get no end-of-track event unless they contain one.
TrackBuilder raw_track(std::initializer_list<int> bytes)
{
    TrackBuilder t;
    t.raw(bytes);
    return t;
}

std::string hex(const std::string& text)
{
    // The round trip puts a hand-written string into the form that to_hex produces, ready for a
    // plain string comparison.
    return to_hex(from_hex(text));
}

struct TempoCase {
    std::uint32_t tempo;
    const char* value;   // the 16-bit tempo operand, low byte first
};

// The nonzero rows fit two divisions that both drop the remainder: 60000000 / tempo, then 3450 /
// that result. 500000 gives 120, then 28 (1C 00). 0xFFFFFF gives 3, then 1150 (7E 04); without the
// first cut it would come to 964. Tempo 1 gives a divisor above 3450 and so 0, while tempo 0
// cannot be divided by and still has to yield 0.
const TempoCase kTempoCases[] = {
    {500000, "1C 00"}, {600000, "22 00"}, {400000, "17 00"}, {512820, "1D 00"},
    {17391, "01 00"},  {0xFFFFFF, "7E 04"}, {0, "00 00"},    {1, "00 00"},
};

TEST(Tempo, ValueOnASilentSlotZero)
{
    for (const TempoCase& c : kTempoCases) {
        TrackBuilder t;
        t.tempo(0, c.tempo).end();
        Converted out = convert(file_of({t}));
        ASSERT_FALSE(out.fatal) << out.console;
        EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 71 " + c.value + " 75 FF FF"})) << "tempo " << c.tempo;
    }
}

TEST(Tempo, OnASoundingSlotZeroTiesTheNote)
{
    // At the note's own start: the zero wait removes its note byte first.
    TrackBuilder at_start;
    at_start.event(0, {0x90, 60, 100}).tempo(0, 500000).event(48, {0x80, 60, 0}).end();
    Converted out = convert(file_of({at_start}));
    ASSERT_FALSE(out.fatal) << out.console;
    // The tie 74 and the tempo stand directly after the voice commands, and the note byte is
    // written again behind them with its full 48 ticks.
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 6D 77 73 05 78 11 74 71 1C 00 3C 30 75 FF FF"}));

    // Halfway, under octave 2 (key 60 sounds as note byte 0x48).
    Configuration config = test_config();
    // Octave 2 makes the note byte differ from the key, so the test shows which one resumes the
    // note. Both 24-tick halves must be C8, which is 0x48 with the top bit set; resuming with the
    // plain key would give BC.
    config.programs.rows[0].octave = 2;
    TrackBuilder halfway;
    halfway.event(0, {0x90, 60, 100}).tempo(24, 600000).event(24, {0x80, 60, 0}).end();
    out = convert(file_of({halfway}), config);
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 6D 77 73 05 78 11 C8 74 71 22 00 C8 75 FF FF"}));
}

struct TimeSignatureCase {
    int numerator, exponent;
    const char* bytes;   // the operands after FB 30 00
};

// The file stores the denominator as a power of two and the command holds its low byte: exponent 3
// gives 8, 7 gives 80 hex, while 8 and 16 give 256 and 65536, whose low byte is 00.
const TimeSignatureCase kTimeSignatureCases[] = {
    {6, 3, "06 08"}, {4, 2, "04 04"}, {4, 7, "04 80"}, {4, 8, "04 00"}, {3, 16, "03 00"},
};

TEST(TimeSignature, OnASilentSlotZero)
{
    for (const TimeSignatureCase& c : kTimeSignatureCases) {
        TrackBuilder t;
        t.meta(48, 0x58, {static_cast<std::uint8_t>(c.numerator), static_cast<std::uint8_t>(c.exponent), 0x24, 0x08})
            .end();
        Converted out = convert(file_of({t}));
        ASSERT_FALSE(out.fatal) << out.console;
        EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 75 30 FB 30 00 " + c.bytes + " 75 FF FF"}))
            << c.numerator << "/2^" << c.exponent;
    }
}

TEST(TimeSignature, EndsWithARestAlsoOnASoundingSlot)
{
    TrackBuilder t;
    // Unlike a tempo change, the time signature does not resume the note. The first 24 ticks sound
    // as BC, and the 24 ticks up to the note-off become the rest F5.
    t.event(0, {0x90, 60, 100}).meta(24, 0x58, {4, 2, 0x18, 0x08}).event(24, {0x80, 60, 0}).end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 6D 77 73 05 78 11 BC FB 30 00 04 04 F5 75 FF FF"}));
}

TEST(MetaEvents, SkippedEventsOnlyAdvanceTheTime)
{
    // 128 is the smallest length that needs two bytes in a MIDI file, and the filler 0x2F is also
    // the end-of-track type, so a misread length would show. The deltas below, five of 8 and two
    // of 4, add up to the 48 ticks of the note.
    Bytes long_data(128, 0x2F);
    TrackBuilder t;
    t.event(0, {0x90, 60, 100})
        .meta(8, 0x00, {0x00, 0x01})
        .meta(8, 0x20, {0x00})
        .meta(8, 0x54, {0x60, 0x00, 0x00, 0x00, 0x00})
        .meta(8, 0x59, {0x00, 0x00})
        .meta(8, 0x7F, long_data)
        .meta(4, 0x01, ascii("text"))
        .meta(4, 0x21, {0x00})
        .event(0, {0x80, 60, 0})
        .end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 6D 77 73 05 78 11 3C 30 75 FF FF"}));
}

struct LengthCase {
    int type, length;
    const char* message;
};

// The message shows the type in two hex digits and the length without padding, so 0x0A appears as
// A. FF is reported as a single byte, not read as the start of a longer length.
const LengthCase kLengthCases[] = {
    {0x00, 0x01, "abnormal code 'FF 00 1'\n"}, {0x20, 0x00, "abnormal code 'FF 20 0'\n"},
    {0x2F, 0x01, "abnormal code 'FF 2F 1'\n"}, {0x51, 0x0A, "abnormal code 'FF 51 A'\n"},
    {0x54, 0x04, "abnormal code 'FF 54 4'\n"}, {0x58, 0x03, "abnormal code 'FF 58 3'\n"},
    {0x59, 0xFF, "abnormal code 'FF 59 FF'\n"},
};

TEST(MetaEvents, WrongFixedLengthEndsTheConversion)
{
    for (const LengthCase& c : kLengthCases) {
        TrackBuilder t = raw_track({0x00, 0xFF, c.type, c.length, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00});
        Converted out = convert(file_of({t}));
        EXPECT_TRUE(out.fatal) << c.message;
        EXPECT_EQ(out.console, progress(1, t) + c.message);
    }
}

TEST(MetaEvents, EndOfInputAtTheLengthByteIsAMissingTrackEnd)
{
    // These are the types of the length table above. With the input ending before the length byte,
    // the missing track end is reported and not a wrong length.
    for (int type : {0x00, 0x20, 0x2F, 0x51, 0x54, 0x58, 0x59}) {
        TrackBuilder t = raw_track({0x00, 0xFF, type});
        Converted out = convert(file_of({t}));
        EXPECT_TRUE(out.fatal) << type;
        EXPECT_EQ(out.console, progress(1, t) + "There's no track_end event.\n") << type;
    }
    TrackBuilder no_type = raw_track({0x00, 0xFF});
    Converted out = convert(file_of({no_type}));
    EXPECT_TRUE(out.fatal);
    EXPECT_EQ(out.console, progress(1, no_type) + "There's no track_end event.\n");
}

Bytes letters(std::size_t count)
{
    Bytes b;
    for (std::size_t i = 0; i < count; ++i)
        b.push_back(static_cast<std::uint8_t>('a' + i % 26));
    return b;
}

TEST(Title, FirstTrackNameFillsTheTitleField)
{
    TrackBuilder t;
    t.meta_text(0, 0x03, "Hello").end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    ASSERT_EQ(out.image.size(), 2063u);
    Bytes title = concat({from_hex("05"), ascii("Hello")});
    // The field is a count byte, the text and FF up to 255 bytes. From 1808 it reaches 2063, which
    // is the size of the whole image when there are no channels.
    title.resize(255, 0xFF);
    EXPECT_EQ(to_hex(slice(out.image, 1808, 255)), to_hex(title));
    EXPECT_EQ(out.console, progress(1, t) + "\"Hello\"\n\n0 Channels in FM File\n");
}

TEST(Title, LongNameTakesTheByteAfterTheHeader)
{
    Bytes name = letters(300);
    TrackBuilder t;
    t.meta(0, 0x03, name).event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0}).end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    // Of the 300 letters 255 are kept, the most one count byte can express. Count and text take
    // 256 bytes and so fill offset 2063 too, yet the channel still starts at 2064: its table entry
    // 81 00 is 129 units of 16 bytes.
    Bytes title = concat({from_hex("FF"), Bytes(name.begin(), name.begin() + 255)});
    EXPECT_EQ(to_hex(slice(out.image, 1808, 256)), to_hex(title));
    EXPECT_EQ(to_hex(slice(out.image, 16, 4)), "81 00 FF FF");
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 6D 77 73 05 78 11 3C 30 75 FF FF"}));
    std::string shown(name.begin(), name.end());
    EXPECT_EQ(out.console, progress(1, t) + "\"" + shown + "\".\n\n1 Channels in FM File\n");
}

TEST(Title, LaterNameRewritesFromTheStart)
{
    TrackBuilder t;
    t.meta_text(0, 0x03, "Hello World").meta_text(0, 0x03, "Hi").end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    // The second name overwrites just the count and its own two letters. The tail of the first
    // name, from its third letter on, stays in the field beyond the count.
    EXPECT_EQ(to_hex(slice(out.image, 1808, 13)), hex("02 48 69 6C 6C 6F 20 57 6F 72 6C 64 FF"));
    EXPECT_EQ(out.console, progress(1, t) + "\"Hello World\"\"Hi\"\n\n0 Channels in FM File\n");
}

TEST(Title, ZeroByteIsWrittenButNotShown)
{
    TrackBuilder t;
    t.meta(0, 0x03, {'A', 0x00, 'B'}).end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(to_hex(slice(out.image, 1808, 5)), "03 41 00 42 FF");
    EXPECT_EQ(out.console, progress(1, t) + "\"AB\"\n\n0 Channels in FM File\n");
}

TEST(TextCommand, NamesOfLaterTracks)
{
    // The command keeps 16 of these 20 characters, hence the count 10 hex, while the console shows
    // all of them.
    Bytes twenty = ascii("ABCDEFGHIJKLMNOPQRST");
    TrackBuilder second;
    second.meta(48, 0x03, twenty).end();
    TrackBuilder third;
    third.meta_text(0, 0x03, "Bass").end();
    TrackBuilder sounding;
    sounding.event(0, {0x90, 60, 100}).meta_text(24, 0x03, "Bass").event(24, {0x80, 60, 0}).end();
    TrackBuilder text_only;
    text_only.meta_text(0, 0x01, "not a name").end();
    // A first track without a name still counts as the first, so the name in the second track does
    // not become the title. Neither this track nor the one with plain text yields a channel, and
    // the second byte of each stream numbers channels, not tracks.
    TrackBuilder first;
    first.end();
    Converted out = convert(file_of({first, second, third, sounding, text_only}));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_hex(out.image),
              hex_list({kHead + " 75 30 FD 10 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 75 FF FF",
                        "FE 01 7F 01 E3 0A FD 04 42 61 73 73 75 FF FF",
                        "FE 02 7F 01 E3 0A 6D 77 73 05 78 11 BC FD 04 42 61 73 73 F5 75 FF FF"}));
    EXPECT_EQ(out.console, progress(1, first) + "\n" + progress(2, second) + "\"ABCDEFGHIJKLMNOPQRST\".\n" +
                               progress(3, third) + "\"Bass\".\n" + progress(4, sounding) + "\"Bass\".\n" +
                               progress(5, text_only) + "\n\n3 Channels in FM File\n");
}

struct KeywordCase {
    const char* name;
    Bytes text;
    int drum_track;
};

Bytes padded(std::size_t lead, const std::string& keyword)
{
    // The filler x cannot form a keyword with what follows. A lead of 507 puts the last letter of
    // "drum" at byte 511, counted from 1; a lead of 508 puts it at 512, outside the search.
    Bytes b(lead, 'x');
    Bytes k = ascii(keyword);
    b.insert(b.end(), k.begin(), k.end());
    return b;
}

std::vector<KeywordCase> keyword_cases()
{
    return {
        {"Snare & Kick", ascii("Snare & Kick"), 1},
        {"DRUMS 2", ascii("DRUMS 2"), 1},
        {"Hi-Hat", ascii("Hi-Hat"), 1},
        {"HiHat", ascii("HiHat"), 1},
        {"TR808 kit", ascii("TR808 kit"), 1},
        {"tr-808", ascii("tr-808"), 0},
        {"Bass", ascii("Bass"), 0},
        {"Dru m", ascii("Dru m"), 0},
        {"full-width Drum", from_hex("82 63 82 92 82 95 82 8D"), 1},
        {"full-width drum", from_hex("82 84 82 92 82 95 82 8D"), 1},
        {"full-width Snare", from_hex("82 72 82 8E 82 81 82 92 82 85"), 1},
        {"full-width snare", from_hex("82 93 82 8E 82 81 82 92 82 85"), 1},
        {"full-width DRUM is no keyword", from_hex("82 63 82 71 82 74 82 6C"), 0},
        {"the search stops at a zero byte", concat({ascii("x"), from_hex("00"), ascii("drum")}), 0},
        {"a keyword ending at byte 511 counts", padded(507, "drum"), 1},
        {"a keyword past byte 511 does not", padded(508, "drum"), 0},
    };
}

TEST(DrumTrack, KeywordsInTheFoldedName)
{
    for (const KeywordCase& c : keyword_cases()) {
        // Track 3 stands for the named track followed by one without a name,
        // which is no drum track again.
        for (int track : {1, 2, 3}) {
            TrackBuilder named;
            named.meta(0, 0x03, c.text).end();
            std::vector<TrackBuilder> tracks;
            if (track == 2)
                tracks.push_back(TrackBuilder().end());
            tracks.push_back(named);
            if (track == 3)
                tracks.push_back(TrackBuilder().end());
            std::string console;
            // The named tracks hold no notes, so their streams cannot show the drum setting. The
            // converter is kept and its state read as the last track left it.
            auto cv = convert_keeping_state(test_config(), file_of(tracks), console);
            EXPECT_EQ(cv->state.drum_track, track != 3 && c.drum_track) << c.name << " in track " << track << "\n" << console;
            expect_drum_rule_kept(cv->state, std::string(c.name) + " in track " + std::to_string(track));
        }
    }
}

TEST(DrumTrack, LongNameIsShownWhole)
{
    Bytes name = padded(600, "drum");
    TrackBuilder t;
    t.meta(0, 0x03, name).end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(out.console, progress(1, t) + "\"" + std::string(name.begin(), name.end()) + "\"\n\n0 Channels in FM File\n");
}

TEST(DrumTrack, NotesAfterTheNameAreDrums)
{
    // A channel 1 note before the name is melodic; after "Drums" a channel 1
    // note is handled exactly like the same note on channel 10 after "Bass!".
    auto track_named = [](const std::string& name, int status) {
        TrackBuilder t;
        t.event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0}).meta_text(0, 0x03, name);
        // The note-off status lies 0x10 below the note-on on the same channel: 0x90 gives 0x80 and
        // 0x99 gives 0x89.
        return t.event(0, {status, 38, 100}).event(48, {status - 0x10, 38, 0}).end();
    };
    Configuration config = test_config();
    config.drums.sets[0].keys[38] = DrumKeyRow{9, 3, 40, 0, 64};
    // The empty first track keeps the name out of the title and makes it a text command. Both
    // names have five characters, so the two streams can differ only in the text if the drum notes
    // are handled alike.
    Converted with_name = convert(file_of({TrackBuilder().end(), track_named("Drums", 0x90)}), config);
    Converted with_channel = convert(file_of({TrackBuilder().end(), track_named("Bass!", 0x99)}), config);
    ASSERT_FALSE(with_name.fatal) << with_name.console;
    ASSERT_FALSE(with_channel.fatal) << with_channel.console;
    std::vector<std::string> named = channels_hex(with_name.image);
    std::vector<std::string> reference = channels_hex(with_channel.image);
    ASSERT_EQ(named.size(), 1u);
    ASSERT_EQ(reference.size(), 1u);
    // The rest that ends the text command is removed by the drum note's
    // zero wait.
    const std::string melodic_part = hex(kHead + " 6D 77 73 05 78 11 3C 30 FD 05 44 72 75 6D 73");
    EXPECT_EQ(named[0].substr(0, melodic_part.size()), melodic_part);
    std::string expected = reference[0];
    const std::string bass = to_hex(ascii("Bass!")), drums = to_hex(ascii("Drums"));
    // This has to hold before the replacement: with the text not found, replace would be given
    // npos and throw std::out_of_range.
    ASSERT_NE(expected.find(bass), std::string::npos);
    expected.replace(expected.find(bass), bass.size(), drums);
    EXPECT_EQ(named[0], expected);
}
}
