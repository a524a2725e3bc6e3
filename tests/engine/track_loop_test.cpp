// The track loop: the slot preambles, dispatch with running status, the
// channel layout at each track end, and the PCM table after the last track.
#include <gtest/gtest.h>

#include "engine_support.h"

namespace {
// A whole track with a single note on channel 1, struck at tick 0. Its usual length of 48 is not
// the default note length of 24, so it shows in the stream as a byte of its own, 30.
TrackBuilder one_note(int key = 60, std::uint32_t length = 48)
{
    TrackBuilder t;
    return t.event(0, {0x90, key, 100}).event(length, {0x80, key, 0x40}).end();
}

// The byte after 7C is the reverb level: 5A is 90, and /E255 below turns it into FF.
const std::string kReverb90 = "7C 5A 8C FA 00 00";
// One chorus block: the opening E6 00 00 FF, then rows of eleven bytes that start with 7D. The
// third byte of a row is its index from 0 and the fourth its level, 6E for 110 and 64 for 100.
const std::string kChorusTwoRows =
    "E6 00 00 FF 7D 00 00 6E 00 0A 00 02 90 01 01 7D 00 01 64 00 19 00 02 62 01 02";

struct PreambleCase {
    const char* name;
    // The numbers given to /E and /C. The second number of /C is the total of chorus rows, shared
    // out between two blocks.
    int reverb, chorus_level, chorus_second;
    std::string slot0;   // slot 0 of track 1 up to its rest byte
};

// The first block takes the odd row: a count of 5 gives three rows and two, a count of 1 gives one
// and none. Row levels are the /C level less 0, 10, 15, 18, 30 and 39, but not below 0, so /C5
// gives 5, 0, 0. A level of 0 drops both blocks, while a count of 0 still writes their two
// openings.
const PreambleCase kPreambleCases[] = {
    {"defaults /E90 /C110,4", 90, 110, 4, kReverb90 + " " + kChorusTwoRows + " " + kChorusTwoRows + " " + kHead},
    {"/E0 leaves out the reverb", 0, 110, 4, kChorusTwoRows + " " + kChorusTwoRows + " " + kHead},
    {"/E-5 leaves out the reverb", -5, 110, 4, kChorusTwoRows + " " + kChorusTwoRows + " " + kHead},
    {"/E255", 255, 0, 4, "7C FF 8C FA 00 00 " + kHead},
    {"/C0,4 leaves out both blocks", 90, 0, 4, kReverb90 + " " + kHead},
    {"/C110,1: one row, then an empty block", 0, 110, 1,
     "E6 00 00 FF 7D 00 00 6E 00 0A 00 02 90 01 00 E6 00 00 FF " + kHead},
    {"/C110,0: two empty blocks", 0, 110, 0, "E6 00 00 FF E6 00 00 FF " + kHead},
    {"/C5,5: levels never fall below 0", 0, 5, 5,
     "E6 00 00 FF 7D 00 00 05 00 0A 00 02 90 01 01 7D 00 01 00 00 19 00 02 62 01 02"
     " 7D 00 02 00 00 23 00 04 6A 01 00"
     " E6 00 00 FF 7D 00 00 05 00 0A 00 02 90 01 01 7D 00 01 00 00 19 00 02 62 01 02 " + kHead},
    {"/C110,12: six rows in each block", 0, 110, 12,
     "E6 00 00 FF"
     " 7D 00 00 6E 00 0A 00 02 90 01 01 7D 00 01 64 00 19 00 02 62 01 02"
     " 7D 00 02 5F 00 23 00 04 6A 01 00 7D 00 03 5C 00 1E 00 04 80 01 00"
     " 7D 00 04 50 00 0F 00 03 6E 01 00 7D 00 05 47 00 1D 00 02 5A 01 00"
     " E6 00 00 FF"
     " 7D 00 00 6E 00 0A 00 02 90 01 01 7D 00 01 64 00 19 00 02 62 01 02"
     " 7D 00 02 5F 00 23 00 04 6A 01 00 7D 00 03 5C 00 1E 00 04 80 01 00"
     " 7D 00 04 50 00 0F 00 03 6E 01 00 7D 00 05 47 00 1D 00 02 5A 01 00 " + kHead},
};

class Preamble : public ::testing::TestWithParam<PreambleCase> {};

// GoogleTest finds this overload by argument-dependent lookup and shows the case by its name;
// without it the struct would be printed as raw bytes.
void PrintTo(const PreambleCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(Preamble, OnlySlotZeroOfTheFirstTrackCarriesReverbAndChorus)
{
    const PreambleCase& c = GetParam();
    ConversionSettings settings;
    settings.reverb = static_cast<std::int16_t>(c.reverb);
    settings.chorus_level = static_cast<std::int16_t>(c.chorus_level);
    settings.chorus_second = static_cast<std::int16_t>(c.chorus_second);
    // Two notes at once in track 1, one note in track 2; all start at 0,
    // so the zero wait removes the rest byte of each preamble.
    TrackBuilder first;
    // Key 64 starts while key 60 sounds, so it needs a slot of its own and the first track yields
    // two channels.
    first.event(0, {0x90, 60, 100}).event(0, {0x90, 64, 100}).event(48, {0x80, 60, 0}).event(0, {0x80, 64, 0}).end();
    Converted out = convert(file_of({first, one_note(67)}), test_config(), settings);
    ASSERT_FALSE(out.fatal) << out.console;
    const std::string notes = " 6D 77 73 05 78 11 ";
    // Slot 1 of the first track and slot 0 of the second begin with the plain head, whatever the
    // settings are.
    EXPECT_EQ(channels_hex(out.image), hex_list({c.slot0 + notes + "3C 30 75 FF FF", kHead + notes + "40 30 75 FF FF",
                                                 kHead + notes + "43 30 75 FF FF"}))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(TrackLoop, Preamble, ::testing::ValuesIn(kPreambleCases));

TEST(TrackLoop, TrackIndexOperandCountsFromTheSecondTrack)
{
    std::vector<TrackBuilder> tracks(10, one_note());
    Converted out = convert(file_of(tracks));
    ASSERT_FALSE(out.fatal) << out.console;
    std::vector<Bytes> channels = channels_of(out.image);
    ASSERT_EQ(channels.size(), 10u);
    std::vector<int> operands;
    // The operand is the byte after a leading FE; -1 marks a stream that starts otherwise, which
    // makes the comparison below fail.
    for (const Bytes& c : channels)
        operands.push_back(c.at(0) == 0xFE ? c.at(1) : -1);
    // Tracks 1 and 2 both carry 0. From there on the operand is the track number less 2, up to 8
    // for track 10.
    EXPECT_EQ(operands, (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(TrackEnd, NoChannelLeavesTheBareHeader)
{
    TrackBuilder t;
    // A key signature and a text event: neither opens a slot.
    t.meta(0, 0x59, {0x00, 0x00}).meta(0, 0x01, ascii("text")).end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    Bytes expected = from_hex("52 5A 4B 4D 18 1C 00 10 01 00 80 10 07 FF FF FF");
    // The header takes 2063 bytes, one short of the 16-byte boundary 2064 where the first channel
    // starts when there is one.
    expected.resize(2063, 0xFF);
    EXPECT_EQ(to_hex(out.image), to_hex(expected));
    EXPECT_EQ(out.console, progress(1, t) + "\n\n0 Channels in FM File\n");
}

TEST(TrackEnd, ChannelsStartOnSixteenByteBoundaries)
{
    // Track 1: three notes of 24 ticks: three streams of exactly 16 bytes,
    // each followed by 16 padding bytes. Tracks 2 and 3: one stream of 17.
    TrackBuilder chord;
    // Keys struck together take a slot each, hence three channels from one track.
    for (int key : {60, 64, 67})
        chord.event(0, {0x90, key, 100});
    chord.event(24, {0x80, 60, 0}).event(0, {0x80, 64, 0}).event(0, {0x80, 67, 0}).end();
    Converted out = convert(file_of({chord, one_note(), one_note()}));
    ASSERT_FALSE(out.fatal) << out.console;
    // Channel pointers are stored low byte first and count units of 16 bytes: 0x81 is 129, and 129
    // * 16 = 2064; 0x83 gives 2096. FF FF follows the last one in use.
    EXPECT_EQ(to_hex(slice(out.image, 16, 12)), "81 00 83 00 85 00 87 00 89 00 FF FF");
    const std::string short_note = kHead + " 6D 77 73 05 78 11 ";
    Bytes expected(2064, 0);
    // Fills the gap up to the offset with zero bytes, so the padding is compared as well. The
    // offsets must rise from call to call, since a smaller one would cut off bytes already put.
    auto put = [&](std::size_t at, const std::string& hex_bytes) {
        Bytes b = from_hex(hex_bytes);
        expected.resize(at, 0);
        expected.insert(expected.end(), b.begin(), b.end());
    };
    // 24 ticks is the default length, which a note shows by its top bit in place of a length byte:
    // 3C + 80 = BC. Six bytes of head, six of level and voice and these four make 16.
    put(2064, short_note + "BC 75 FF FF");
    put(2096, short_note + "C0 75 FF FF");    // 2080 is aligned: 16 bytes further
    put(2128, short_note + "C3 75 FF FF");
    put(2160, short_note + "3C 30 75 FF FF");
    put(2192, "FE 01 7F 01 E3 0A 6D 77 73 05 78 11 3C 30 75 FF FF");  // 2177 rounds up to 2192
    EXPECT_EQ(to_hex(slice(out.image, 2064, 200)), to_hex(slice(expected, 2064, 200)));
    // The last stream starts at 2192 and has 17 bytes, which gives 2209: nothing pads the end of
    // the image.
    EXPECT_EQ(out.image.size(), 2209u);
    // Each track's line ends with one dot for each of its channels.
    EXPECT_EQ(out.console, progress(1, chord) + "...\n" + progress(2, one_note()) + ".\n" + progress(3, one_note()) +
                               ".\n\n5 Channels in FM File\n");
}

TEST(TrackEnd, OpenItemGetsNoLengthBeforeTheTerminator)
{
    TrackBuilder t;
    // The release never comes, so the 96 ticks up to the end of the track are not written and FF
    // FF follows the note byte at once. After a released note an open rest, 75, stands there
    // instead.
    t.event(0, {0x90, 60, 100}).end(96);
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 6D 77 73 05 78 11 3C FF FF"}));
}

TEST(TrackLoop, SecondTrackStartsWithFreshSlots)
{
    // Track 1 makes 12 the default length of its slot 0 and ends with a
    // note sounding; track 2 starts again from the default 24.
    TrackBuilder first;
    // Keys 60, 62 and 64 last 12 ticks each and key 65 is left sounding. The first two notes write
    // their length 0C; the third sets the default with 6A 0C and can then be C0, which is 40 with
    // the top bit set.
    first.event(0, {0x90, 60, 100})
        .event(12, {0x80, 60, 0}).event(0, {0x90, 62, 100})
        .event(12, {0x80, 62, 0}).event(0, {0x90, 64, 100})
        .event(12, {0x80, 64, 0}).event(0, {0x90, 65, 100})
        .end();
    TrackBuilder second;
    // The rest of 24 comes out as F5, which is 75 with the top bit set, and the note as BC. Had
    // the default stayed at 12, neither could take this short form.
    second.event(24, {0x90, 60, 100}).event(24, {0x80, 60, 0}).end();
    Converted out = convert(file_of({first, second}));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_hex(out.image),
              hex_list({kHead + " 6D 77 73 05 78 11 3C 0C 3E 0C 6A 0C C0 41 FF FF",
                        kHead + " F5 6D 77 73 05 78 11 BC 75 FF FF"}));
}

TEST(TrackLoop, ChannelSettingsCarryIntoTheNextTrack)
{
    // Track 1 sets channel 1 to program 1 and volume 127; track 2's note on
    // channel 1 takes both (its track program and slot volume start unset).
    Configuration config = test_config();
    // Differs from row 0, so the stream shows which program was taken: 73 07 78 12 instead of 73
    // 05 78 11.
    config.programs.rows[1] = ProgramRow{7, 3, 1, 0, 0, 0};
    TrackBuilder first;
    // There is no note here, yet the volume change opens a slot, so the first track yields a
    // channel of its own: the head and an open rest.
    first.event(0, {0xC0, 0x01}).event(0, {0xB0, 0x07, 0x7F}).end();
    TrackBuilder second;
    second.event(0, {0x90, 60, 127}).event(48, {0x80, 60, 0}).end();
    Converted out = convert(file_of({first, second}), config);
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_hex(out.image),
              hex_list({kHead + " 75 FF FF", kHead + " 6D 7C 73 07 78 12 3C 30 75 FF FF"}));
}

struct RunningCase {
    const char* name;
    std::vector<TrackBuilder> tracks;
    std::vector<std::string> channels;
    // Holds a line for each abnormal code, if there are some, and then one dot for each channel.
    std::string messages;   // text of the first track's progress line after "trk  1 [...] "
};

// The bytes go in as given and nothing is appended, so each case spells out its own deltas and its
// end of track, FF 2F 00.
TrackBuilder track_of(std::initializer_list<int> raw)
{
    TrackBuilder t;
    t.raw(raw);
    return t;
}

const std::string kNote60 = kHead + " 6D 77 73 05 78 11 3C 30 75 FF FF";

// In the second case 3E 64 runs on as a note-off of key 62, which is not sounding, so nothing is
// written; taken as a note-on it would add a note. In the F7 case 02 is the length of another F7
// event and 3E 64 its data; under status 90 the same bytes would strike key 2.
std::vector<RunningCase> running_cases()
{
    // After an abnormal byte no delta is read: in 00 F4 3C 00 90 the bytes 3C and 00 are each
    // tried as an event and reported, and 90 then starts the note at tick 0. In the last case the
    // deltas 0x10, 0x10, 8 and 8 add up to 48 ticks, the rest 75 30; one data byte too many or too
    // few would upset that sum.
    return {
        {"across a meta event",
         {track_of({0x00, 0x90, 0x3C, 0x64, 0x30, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
         {kNote60},
         "."},
        {"the last of several note statuses runs on across a meta event",
         {track_of({0x00, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3E, 0x64, 0x00,
                    0xFF, 0x2F, 0x00})},
         {kNote60},
         "."},
        {"F0 does not become the running status",
         {track_of({0x00, 0x90, 0x3C, 0x64, 0x30, 0xF0, 0x01, 0xF7, 0x00, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
         {kNote60},
         "."},
        {"F7 does: a data byte continues with another F7 event",
         {track_of({0x00, 0x90, 0x3C, 0x64, 0x00, 0xF7, 0x01, 0x00, 0x30, 0x02, 0x3E, 0x64, 0x00, 0x80, 0x3C, 0x40,
                    0x00, 0xFF, 0x2F, 0x00})},
         {kNote60},
         "."},
        {"kept from one track to the next",
         {track_of({0x00, 0x90, 0x3C, 0x64, 0x30, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}),
          track_of({0x00, 0x3E, 0x64, 0x30, 0x3E, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
         {kNote60, kHead + " 6D 77 73 05 78 11 3E 30 75 FF FF"},
         "."},
        {"a data byte before any status is reported and skipped",
         {track_of({0x00, 0x3C, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})},
         {kNote60},
         "abnormal code '3c'\n."},
        {"an unexpected status byte is reported, and so are the data bytes after it",
         {track_of({0x00, 0xF4, 0x3C, 0x00, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})},
         {kNote60},
         "abnormal code 'f4'\nabnormal code '3c'\nabnormal code '0'\n."},
        {"pressure, program change and their running status consume their data bytes",
         {track_of({0x00, 0xD0, 0x10, 0x10, 0x20, 0x10, 0xA0, 0x3C, 0x20, 0x08, 0x3C, 0x30, 0x08, 0xC0, 0x00, 0x00,
                    0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})},
         {kHead + " 75 30 6D 77 73 05 78 11 3C 30 75 FF FF"},
         "."},
    };
}

TEST(TrackLoop, RunningStatus)
{
    for (const RunningCase& c : running_cases()) {
        Converted out = convert(file_of(c.tracks));
        ASSERT_FALSE(out.fatal) << c.name << "\n" << out.console;
        EXPECT_EQ(channels_hex(out.image), hex_list(c.channels)) << c.name;
        std::string first_line = progress(1, c.tracks[0]) + c.messages + "\n";
        // The expected text can span several lines, since each report ends in a line break. Just
        // the beginning of the console is compared, because what follows it varies with the tracks
        // of the case.
        EXPECT_EQ(out.console.substr(0, first_line.size()), first_line) << c.name;
    }
}

// A track of many kinds of event, each once straight after the one before
// and once after a skipped meta event, where the track loop takes it afresh:
// both convert alike. The second track is a drum track by its name.
TEST(TrackLoop, EventsConvertAlikeWhereverTheTrackLoopTakesThem)
{
    struct Event {
        std::uint32_t delta;
        Bytes data;   // a status byte and its data, or data bytes under running status
    };
    const Bytes rhythm_part_2 = {0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x01, 0x10, 0xF7};
    // The entry with a lone F0 is a marker, for which the track lambda below puts in
    // rhythm_part_2. Entries such as {62, 30} have no status byte and rely on the entry before
    // them, even across an inserted meta event.
    const std::vector<Event> mixed = {
        {0, {0x90, 60, 100}}, {0, {0x91, 64, 90}},  {0, {0x99, 38, 100}}, {24, {0x80, 60, 64}},
        {0, {62, 30}},        {0, {0x90, 62, 80}},  {0, {0x81, 64, 0}},   {0, {0x89, 38, 0}},
        {24, {0x90, 67, 100}}, {0, {0xB0, 7, 100}}, {0, {0x90, 72, 100}}, {0, {0xE0, 0, 0x50}},
        {24, {0x80, 67, 0}},  {0, {72, 0}},         {0, {0xC0, 1}},       {0, {0x92, 50, 100}},
        {0, {0xF0}},          {24, {0x92, 50, 0}},  {0, {0x82, 52, 0}},   {0, {0x90, 60, 100}},
        {48, {0x80, 60, 0}},
    };
    const std::vector<Event> named = {
        {0, {0x90, 36, 100}}, {0, {0x92, 42, 100}}, {24, {0x80, 36, 0}}, {0, {0x82, 42, 0}}, {24, {0x99, 36, 90}},
    };
    auto track = [&](const std::vector<Event>& events, bool metas, bool drum_name) {
        TrackBuilder t;
        if (drum_name)
            t.meta_text(0, 0x03, "Snare");
        for (const Event& e : events) {
            std::uint32_t delta = e.delta;
            if (metas) {
                // The meta event takes over the delta and the event after it gets 0, so the event
                // keeps its tick.
                t.meta(delta, 0x01, {});
                delta = 0;
            }
            if (e.data == Bytes{0xF0})
                t.sysex(delta, rhythm_part_2);
            else
                t.event(delta, e.data);
        }
        return t.end();
    };
    // Both files hold the same events at the same ticks; they differ only in the text meta events
    // put between them.
    const Converted straight = convert(file_of({track(mixed, false, false), track(named, false, true)}));
    const Converted taken_afresh = convert(file_of({track(mixed, true, false), track(named, true, true)}));
    ASSERT_FALSE(straight.fatal) << straight.console;
    ASSERT_FALSE(taken_afresh.fatal) << taken_afresh.console;
    EXPECT_EQ(channels_hex(straight.image), channels_hex(taken_afresh.image));
    EXPECT_EQ(channels_hex(straight.image).size(), 5u);   // three slots in the first track, two drum keys in the second
}

TEST(TrackLoop, EndOfInputInsideATrackEndsTheConversion)
{
    TrackBuilder t;
    // The track is left without end(), so the input runs out after the release, where the next
    // delta would be.
    t.event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0x40});
    Converted out = convert(file_of({one_note(), t}));
    EXPECT_TRUE(out.fatal);
    // The line of the first track is complete with its dot. The second stops at its progress text,
    // without a dot for the note it had already converted.
    EXPECT_EQ(out.console, progress(1, one_note()) + ".\n" + progress(2, t) + "There's no track_end event.\n");
}

TEST(PcmTable, UsedNumbersInAscendingOrder)
{
    Configuration config = test_config();
    config.programs.rows[0].pcm_number = 17;
    // Row 1 copies row 0 and changes just the PCM number. The lower number, 3, thus belongs to the
    // program used later, so that ascending order and order of use differ.
    config.programs.rows[1] = config.programs.rows[0];
    config.programs.rows[1].pcm_number = 3;
    config.pcm_files.name[3] = "A.PCM";
    config.pcm_files.name[17] = "LONGNAME.PCM";
    TrackBuilder first;
    first.event(0, {0xC0, 0x01}).event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0}).end();
    // Program 0 (PCM 17) is used first, in track 1; program 1 (PCM 3) in track 2.
    Converted out = convert(file_of({one_note(), first}), config);
    ASSERT_FALSE(out.fatal) << out.console;
    // Byte 9 of the image is the count of PCM numbers in use.
    EXPECT_EQ(out.image.at(9), 0x02);
    // Offsets from the start of the image, low byte first: 0x0210 is 528, where the entries begin,
    // and 0x0217 is 535, as the first entry takes 7 bytes: its number, five characters and a zero.
    Bytes pointers = from_hex("10 02 17 02");
    pointers.resize(256, 0xFF);
    EXPECT_EQ(to_hex(slice(out.image, 272, 256)), to_hex(pointers));
    // An entry is the PCM number, the file name and a closing zero; 0x11 is 17. FF fills the rest
    // of the area.
    Bytes entries = concat({from_hex("03"), ascii("A.PCM"), from_hex("00 11"), ascii("LONGNAME.PCM"), from_hex("00")});
    entries.resize(1280, 0xFF);
    EXPECT_EQ(to_hex(slice(out.image, 528, 1280)), to_hex(entries));
}

TEST(PcmTable, NoPcmUsedWritesCountZero)
{
    TrackBuilder t;
    // The volume change opens a slot, but no note is struck, so no PCM number counts as used.
    t.event(0, {0xB0, 0x07, 0x64}).end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(out.image.at(9), 0x00);
    EXPECT_EQ(to_hex(slice(out.image, 272, 2)), "FF FF");
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 75 FF FF"}));
}
}
