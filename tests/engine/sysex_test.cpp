// System exclusive: the GS rhythm-part and pitch-bend-range messages.
#include <gtest/gtest.h>

#include <array>

#include "engine_support.h"

namespace {
// F0 0A 41 dd 42 12 40 mm ll vv 10 F7 (the checksum is not tested).
Bytes gs(int middle, int low, int value, int device = 0x10)
{
    // The ten bytes that follow F0 and the length byte 0A. Their count matters: a message with one
    // byte more is passed over, as OtherLengthsAreSkippedWhole shows.
    return {0x41, static_cast<std::uint8_t>(device), 0x42, 0x12, 0x40, static_cast<std::uint8_t>(middle),
            static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(value), 0x10, 0xF7};
}

// Puts every message at tick 0 of one track without notes and hands back the conversion, so that a
// test can read the state the messages left.
std::unique_ptr<Conversion> after_messages(const std::vector<Bytes>& messages)
{
    TrackBuilder t;
    for (const Bytes& m : messages)
        t.sysex(0, m);
    t.end();
    std::string console;
    auto cv = convert_keeping_state(test_config(), file_of({t}), console);
    // A message must not open a slot: no dot follows the progress text and the channel count is 0.
    EXPECT_EQ(console, progress(1, t) + "\n\n0 Channels in FM File\n");
    return cv;
}

struct RhythmCase {
    const char* name;
    std::vector<Bytes> messages;
    // Channels counted from 1, in the order their messages came. 17 lies above the sixteen MIDI
    // channels and is what an entry holds while no message has filled it.
    std::array<std::int16_t, 3> rhythm_channels;
};

// The low digit of the block picks the part: 0 is part 10, 1 to 9 are parts 1 to 9, A to F are
// parts 11 to 16. Blocks 0x1A to 0x1D thus give 11, 12, 13 and 14, and the 14 takes the place of
// the 13.
std::vector<RhythmCase> rhythm_cases()
{
    return {
        {"block 0x1A is part 11", {gs(0x1A, 0x15, 0x01)}, {11, 17, 17}},
        {"block 0x10 is part 10", {gs(0x10, 0x15, 0x02)}, {10, 17, 17}},
        {"block 0x19 is part 9", {gs(0x19, 0x15, 0x01)}, {9, 17, 17}},
        {"block 0x11 is part 1", {gs(0x11, 0x15, 0x01)}, {1, 17, 17}},
        {"block 0x1F is part 16", {gs(0x1F, 0x15, 0x01)}, {16, 17, 17}},
        {"device 0x11 is not ours", {gs(0x1A, 0x15, 0x01, 0x11)}, {17, 17, 17}},
        {"value 0 switches nothing", {gs(0x1A, 0x15, 0x00)}, {17, 17, 17}},
        {"another parameter of the part", {gs(0x1A, 0x16, 0x01)}, {17, 17, 17}},
        {"the fourth message replaces the third",
         {gs(0x1A, 0x15, 1), gs(0x1B, 0x15, 1), gs(0x1C, 0x15, 1), gs(0x1D, 0x15, 1)},
         {11, 12, 14}},
        {"no duplicate check", {gs(0x1A, 0x15, 1), gs(0x1A, 0x15, 1)}, {11, 11, 17}},
    };
}

TEST(SysEx, RhythmPartMessages)
{
    for (const RhythmCase& c : rhythm_cases()) {
        auto cv = after_messages(c.messages);
        // The whole array is compared, so entries a message should leave alone are checked too.
        EXPECT_EQ(cv->state.rhythm_channels, c.rhythm_channels) << c.name;
        expect_drum_rule_kept(cv->state, c.name);
    }
}

struct BendRangeCase {
    const char* name;
    Bytes message;
    // Counted from 1 and used directly as the index into the channel array.
    int channel;
    // Signed semitones, the value byte less 0x40: 0x4C gives 12 and 0x38 gives -8. An ignored
    // message leaves the default 2.
    int range;
};

const BendRangeCase kBendRangeCases[] = {
    {"0x4C on block 1 is 12 semitones on channel 1", gs(0x21, 0x10, 0x4C), 1, 12},
    {"0x38 is -8", gs(0x21, 0x10, 0x38), 1, -8},
    {"block 0 is channel 10", gs(0x20, 0x10, 0x4C), 10, 12},
    {"block 0x2A is channel 11", gs(0x2A, 0x10, 0x41), 11, 1},
    {"value 0 is ignored", gs(0x21, 0x10, 0x00), 1, 2},
    {"another address is ignored", gs(0x21, 0x11, 0x4C), 1, 2},
    {"device 0x11 is ignored", gs(0x21, 0x10, 0x4C, 0x11), 1, 2},
};

TEST(SysEx, BendRangeMessages)
{
    for (const BendRangeCase& c : kBendRangeCases) {
        auto cv = after_messages({c.message});
        EXPECT_EQ(cv->channels.channel[static_cast<std::size_t>(c.channel)].bend_range, c.range) << c.name;
    }
}

TEST(SysEx, BendRangeReachesTheDetune)
{
    // Bend 72 on channel 1: 59 with the default range 2, 370 with 12.
    TrackBuilder t;
    // Data byte 0x48 is bend 72, 8 above the centre 64. With range 12 the exponent is 8 * 12 / 768
    // + 12 = 12.125, and 2 to that power less 4096 truncates to 370.
    t.sysex(0, gs(0x21, 0x10, 0x4C)).event(0, {0xE0, 0x00, 0x48}).event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0});
    t.end();
    Converted out = convert(file_of({t}));
    ASSERT_FALSE(out.fatal) << out.console;
    // 370 is 0x172 and exceeds 127, so the detune takes its wide form: 7E, then the low byte 72
    // before the high byte 01.
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 6D 77 7E 72 01 73 05 78 11 3C 30 75 FF FF"}));
}

TEST(SysEx, OtherLengthsAreSkippedWhole)
{
    // Eleven bytes that begin like a rhythm-part message, then a note whose
    // timing depends on the deltas read around it.
    Bytes eleven = gs(0x1A, 0x15, 0x01);
    // The extra byte comes after F7, so a reader that stopped at F7 instead of at the stated
    // length would take it for the next delta.
    eleven.push_back(0x00);
    TrackBuilder t;
    // The deltas 16 and 32 add up to the rest of 48 ticks, 75 30, expected before the note.
    t.sysex(16, eleven).event(32, {0x90, 60, 100}).event(48, {0x80, 60, 0}).end();
    std::string console;
    auto cv = convert_keeping_state(test_config(), file_of({t}), console);
    EXPECT_EQ(cv->state.rhythm_channels, (std::array<std::int16_t, 3>{17, 17, 17}));
    Converted out = convert(file_of({t}));
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 75 30 6D 77 73 05 78 11 3C 30 75 FF FF"}));
}

TEST(SysEx, RhythmChannelTakesNotesToTheDrumHandler)
{
    // After the message (in track 1), a note on channel 11 in track 2 is
    // written exactly like the same note on channel 10.
    TrackBuilder message;
    message.sysex(0, gs(0x1A, 0x15, 0x01)).end();
    auto notes = [](int status) {
        TrackBuilder t;
        return t.event(0, {0x90, 60, 100}).event(0, {status, 38, 100}).event(48, {0x80, 60, 0}).end();
    };
    Configuration config = test_config();
    config.drums.sets[0].keys[38] = DrumKeyRow{9, 3, 40, 0, 64};
    // Both files carry the message, so they differ only in the channel of key 38: 0x9A is channel
    // 11 and 0x99 is channel 10.
    Converted eleven = convert(file_of({message, notes(0x9A)}), config);
    Converted ten = convert(file_of({message, notes(0x99)}), config);
    // An empty first track takes the place of the message, which keeps the notes in track 2 as in
    // the other two files.
    Converted without = convert(file_of({TrackBuilder().end(), notes(0x9A)}), config);
    ASSERT_FALSE(eleven.fatal || ten.fatal || without.fatal) << eleven.console << ten.console << without.console;
    EXPECT_EQ(channels_hex(eleven.image), channels_hex(ten.image));
    // Without the message channel 11 is melodic: a chord of two slots.
    EXPECT_EQ(channels_hex(without.image),
              hex_list({kHead + " 6D 77 73 05 78 11 3C 30 75 FF FF", kHead + " 6D 77 73 05 78 11 26 FF FF"}));
}
}
