// Levels, pan, modulation and detune in the sound driver's units.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/channel_buffers.h"
#include "engine/channel_commands.h"
#include "engine/levels.h"
#include "engine_support.h"

namespace {
// A conversion with an empty reader, for calling the level and command functions directly on slot
// 0. The conversion sees changes made to config after construction, so config is declared first
// and outlives cv.
struct LevelBench {
    Configuration config = test_config();
    std::unique_ptr<Conversion> cv;

    LevelBench()
    {
        cv = std::make_unique<Conversion>(config, SmfReader{});
        cv->state.midi_channel = 1;
        // Sets the track's program explicitly; otherwise the first level call would take it from
        // the channel.
        set_track_program(*cv, 0);
    }

    Slot& slot() { return cv->slots.slot[0]; }

    void set_slot(int volume, int expression, int velocity)
    {
        slot().volume = static_cast<std::int16_t>(volume);
        slot().expression = static_cast<std::int16_t>(expression);
        slot().velocity = static_cast<std::int16_t>(velocity);
    }

    // Hex of the bytes between the start and the cursor of stream 0. The bench writes no preamble,
    // so after one append call this is exactly that command.
    std::string stream() const
    {
        const ChannelStream& s = cv->streams.stream[0];
        return to_hex(Bytes(s.start, s.cursor));
    }
};

struct CurveCase {
    int volume, expression, velocity;
    int melodic, drum;
};

// Volume 0 has curve value 0: melodic (0 - 4) * 87 / 127 truncates to -2 and gives 38, drum (0 -
// 2) * 87 / 127 truncates to -1 and gives 39. The division must round toward zero; rounding down
// would give 37 and 38. The product of three twos has curve value 1, which gives 38 and 40.
const CurveCase kCurveCases[] = {
    {127, 127, 127, 124, 125}, {110, 127, 127, 122, 123}, {110, 127, 100, 119, 120}, {110, 127, 64, 112, 113},
    {110, 127, 1, 62, 63},     {0, 127, 100, 38, 39},     {2, 2, 2, 38, 40},
};

class Curve : public ::testing::TestWithParam<CurveCase> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CurveCase. Without it a failing case is shown as raw bytes.
void PrintTo(const CurveCase& c, std::ostream* os)
{
    *os << c.volume << " x " << c.expression << " x " << c.velocity;
}

TEST_P(Curve, MelodicAndDrumLevels)
{
    const CurveCase& c = GetParam();
    LevelBench bench;
    bench.set_slot(c.volume, c.expression, c.velocity);
    EXPECT_EQ(melodic_level(*bench.cv, 0), c.melodic);
    EXPECT_EQ(drum_level(*bench.cv, 0, 36), c.drum);
}

INSTANTIATE_TEST_SUITE_P(Levels, Curve, ::testing::ValuesIn(kCurveCases));

// Inputs to the level sum and the two levels expected from it. The inputs are narrowed to 16 bits
// in the test, so new cases must stay within -32768 to 32767.
struct OffsetCase {
    const char* name;
    int level_offset, main_volume, drum_volume, reverb_send, chorus_send;
    int melodic, drum;
};

// Volume 110, expression 127, velocity 100 (curve value 120).
const OffsetCase kOffsetCases[] = {
    {"no offsets", 0, 0, 0, 0, 0, 119, 120},
    {"program level offset 10", 10, 0, 0, 0, 0, 126, 120},
    {"main volume -20", 0, -20, 0, 0, 0, 105, 107},
    {"both sends at 127 add 2 and 5", 0, 0, 0, 127, 127, 124, 125},
    {"sends just below a step add nothing", 0, 0, 0, 49, 22, 119, 120},
    {"sends of 50 and 23 add one each", 0, 0, 0, 50, 23, 120, 122},
    {"drum volume 10 counts for drums only", 0, 0, 10, 0, 0, 119, 127},
    // Levels stop at 0 and 255 instead of wrapping into the other end.
    {"main volume -175: melodic 0, drum 1, both in range", 0, -175, 0, 0, 0, 0, 1},
    {"main volume -176: melodic -1 stops at 0", 0, -176, 0, 0, 0, 0, 1},
    {"main volume -200: -17 and -16 stop at 0", 0, -200, 0, 0, 0, 0, 0},
    {"main volume 198: melodic 255, drum 256 stops at 255", 0, 198, 0, 0, 0, 255, 255},
    {"main volume 300: 324 and 326 stop at 255", 0, 300, 0, 0, 0, 255, 255},
    {"drum volume 400 stops the drum level only", 0, 0, 400, 0, 0, 119, 255},
    {"program level offset -300 with drum volume 300", -300, 0, 300, 0, 0, 0, 255},
    {"the far ends of the 16-bit switches", 32767, 32767, 32767, 0, 0, 255, 255},
    {"the far ends of the 16-bit switches, downwards", -32768, -32768, -32768, 0, 0, 0, 0},
};

class Offsets : public ::testing::TestWithParam<OffsetCase> {};

void PrintTo(const OffsetCase& c, std::ostream* os)
{
    *os << c.name;
}

// The switches and sends are set after the program and must still count, because they are read
// when a level is computed. With offset 10 the melodic sum is 120 + 10 - 4 = 126, and 126 * 87 /
// 127 + 40 gives 126; the drum level stays at 120 because it ignores the program's offset.
TEST_P(Offsets, ShiftTheLevel)
{
    const OffsetCase& c = GetParam();
    LevelBench bench;
    bench.config.programs.rows[0].level_offset = static_cast<std::int16_t>(c.level_offset);
    set_track_program(*bench.cv, 0);   // the track takes the row's offset with its program
    ConverterState& st = bench.cv->state;
    st.main_volume = static_cast<std::int16_t>(c.main_volume);
    st.drum_volume = static_cast<std::int16_t>(c.drum_volume);
    set_sends(st, static_cast<std::int16_t>(c.reverb_send), static_cast<std::int16_t>(c.chorus_send));
    bench.set_slot(110, 127, 100);
    EXPECT_EQ(melodic_level(*bench.cv, 0), c.melodic) << c.name;
    EXPECT_EQ(drum_level(*bench.cv, 0, 36), c.drum) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Levels, Offsets, ::testing::ValuesIn(kOffsetCases));

TEST(Levels, EverySwitchValueScalesTheCurveAndStopsAtTheEnds)
{
    LevelBench bench;
    bench.set_slot(110, 127, 100);
    // Taken from the curve function itself, so this test checks only the scaling and the limits;
    // the curve's own values are covered by the cases above.
    const std::int32_t c = curve_of_product(110 * 127 * 100);
    const auto scaled = [](std::int32_t t) { return std::clamp((t * 87) / 127 + 40, 0, 255); };
    for (int volume = -1000; volume <= 1000; ++volume) {
        SCOPED_TRACE(volume);
        bench.cv->state.main_volume = static_cast<std::int16_t>(volume);
        // ASSERT rather than EXPECT stops the sweep at the first wrong volume instead of reporting
        // up to 2001 of them.
        ASSERT_EQ(melodic_level(*bench.cv, 0), scaled(c + volume - 4));
        ASSERT_EQ(drum_level(*bench.cv, 0, DrumKeyRow{}), scaled(c + volume - 2));
    }
}

// Offset 5 gives 120 + 5 - 2 = 123, scaled to 84 + 40 = 124; offset -10 gives 108, scaled to 73 +
// 40 = 113. The set follows the track's program at each call, so changing the program alone is
// enough to switch it.
TEST(Levels, DrumOffsetComesFromTheKeyOfTheTracksDrumSet)
{
    LevelBench bench;
    DrumSetTable& drums = bench.config.drums;
    drums.count = 2;
    drums.program[1] = 16;
    drums.sets[0].keys[36].level_offset = 5;
    drums.sets[1].keys[36].level_offset = -10;
    bench.set_slot(110, 127, 100);
    set_track_program(*bench.cv, 0);
    EXPECT_EQ(drum_level(*bench.cv, 0, 36), 124);   // program 0: set 0
    EXPECT_EQ(drum_level(*bench.cv, 0, 35), 120);   // another key of set 0
    set_track_program(*bench.cv, 16);
    EXPECT_EQ(drum_level(*bench.cv, 0, 36), 113);   // set 1
    set_track_program(*bench.cv, 17);
    EXPECT_EQ(drum_level(*bench.cv, 0, 36), 124);   // no set: set 0
}

// Computing a level has a side effect here: it stores the channel's volume in the slot. The second
// call proves it, since a channel volume of 0 would otherwise bring the level down to 38.
TEST(Levels, UnsetSlotVolumeTakesTheChannelsAndKeepsIt)
{
    LevelBench bench;
    bench.cv->state.midi_channel = 3;
    bench.cv->channels.channel[3].volume = 127;
    bench.set_slot(kVolumeNotSet, 127, 127);
    EXPECT_EQ(melodic_level(*bench.cv, 0), 124);
    EXPECT_EQ(bench.slot().volume, 127);
    bench.cv->channels.channel[3].volume = 0;
    EXPECT_EQ(melodic_level(*bench.cv, 0), 124);
}

// The bench plays on channel 1, whose program 3 brings the offset 10 and so the level 126 instead
// of 119. The level call also writes that program into the state, as the last check shows.
TEST(Levels, UnsetTrackProgramIsLatchedFromTheChannel)
{
    LevelBench bench;
    bench.config.programs.rows[3].level_offset = 10;
    bench.cv->channels.channel[1].program = 3;
    bench.cv->state.track_program = kNoTrackProgram;
    bench.set_slot(110, 127, 100);
    EXPECT_EQ(melodic_level(*bench.cv, 0), 126);
    EXPECT_EQ(bench.cv->state.track_program, 3);
}

struct CommandCase {
    int value;
    const char* expected;
};

// The operand is (pan - 64) / 8 rounded toward zero, as a signed byte. All of 57 to 71 therefore
// give 0, while 56 gives -1 (FF) and 127 gives 63 / 8 = 7.
const CommandCase kPanCases[] = {
    {0, "70 F8"}, {56, "70 FF"}, {57, "70 00"}, {64, "70 00"}, {71, "70 00"}, {72, "70 01"}, {127, "70 07"},
};

TEST(Pan, OperandIsOffsetFromCentreByEighths)
{
    for (const CommandCase& c : kPanCases) {
        LevelBench bench;
        bench.slot().pan = static_cast<std::int16_t>(c.value);
        append_pan_command(*bench.cv, 0);
        EXPECT_EQ(bench.stream(), c.expected) << "pan " << c.value;
    }
}

// A depth of 0 after dividing by 11 is written as the single byte E5, without an operand; from 11
// upwards E4 carries the depth, up to 127 / 11 = 11 (0B).
const CommandCase kModulationCases[] = {
    {0, "E5"}, {10, "E5"}, {11, "E4 01"}, {21, "E4 01"}, {22, "E4 02"}, {127, "E4 0B"},
};

TEST(Modulation, DepthInElevenths)
{
    for (const CommandCase& c : kModulationCases) {
        LevelBench bench;
        bench.slot().modulation = static_cast<std::int16_t>(c.value);
        append_modulation_command(*bench.cv, 0);
        EXPECT_EQ(bench.stream(), c.expected) << "modulation " << c.value;
    }
}

struct DetuneCase {
    int bend, range;
    const char* expected;
};

// The detune is 2^(12 + (bend - 64) * range / 768) - 4096, rounded toward zero. Bend 0 at range 12
// gives 2^11 - 4096 = -2048, written low byte first as 00 F8. Values from -127 to 127 take the
// short form 77, others the form 7E with two bytes: bend 81 gives 127, bend 82 gives 135 (87 00).
const DetuneCase kDetuneCases[] = {
    {64, 2, "77 00"},     {65, 2, "77 07"},     {63, 2, "77 F9"},     {72, 2, "77 3B"},
    {81, 2, "77 7F"},     {82, 2, "7E 87 00"},  {127, 2, "7E ED 01"}, {0, 2, "7E 42 FE"},
    {0, 12, "7E 00 F8"},  {127, 12, "7E A7 0F"},
    // -127 is the lowest one-byte detune; the next step down is -130.
    {29, 1, "77 81"},     {28, 1, "7E 7E FF"},
    // 38 semitones is the widest range whose upward bend fits two bytes;
    // beyond it the detune stops at 32767.
    {127, 38, "7E D4 7A"}, {127, 39, "7E FF 7F"},
    // Ranges from the GS message: negative, and far beyond 16 bits.
    {72, -8, "7E 1B FF"}, {127, 191, "7E FF 7F"}, {0, 191, "7E 01 F0"}, {0, -63, "7E FF 7F"},
};

TEST(Detune, FromBendAndTheChannelsRange)
{
    for (const DetuneCase& c : kDetuneCases) {
        LevelBench bench;
        // A channel other than the bench's usual 1, so the range must be looked up through the
        // current MIDI channel.
        bench.cv->state.midi_channel = 4;
        bench.cv->channels.channel[4].bend_range = static_cast<std::int16_t>(c.range);
        bench.slot().bend = static_cast<std::int16_t>(c.bend);
        append_detune_command(*bench.cv, 0);
        EXPECT_EQ(bench.stream(), c.expected) << "bend " << c.bend << " range " << c.range;
    }
}

TEST(Detune, StopsAtTheEndOfTheTwoByteOperand)
{
    // 2^36.6 - 4096 = 104838302532; 2^31.7 - 4096 = 3458497557; with a
    // range of 32767 the power is beyond any double.
    for (int range : {39, 240, 300, 1000, 32767}) {
        // The limit has to act before the result becomes an integer, because converting a double
        // that does not fit the integer type is undefined in C++.
        Detune d = detune_of(127, range);
        EXPECT_TRUE(d.wide) << "range " << range;
        EXPECT_EQ(d.value, 0x7FFF) << "range " << range;
    }
    // Downwards the detune never passes -4096, whatever the range.
    Detune down = detune_of(0, 32767);
    // The power shrinks to zero, leaving -4096, whose 16-bit two's complement pattern is F000; the
    // value is compared as that unsigned pattern.
    EXPECT_TRUE(down.wide);
    EXPECT_EQ(down.value, 0xF000);
}
}
