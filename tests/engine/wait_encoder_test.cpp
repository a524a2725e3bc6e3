// Waits: SMF intervals become output ticks without drift, and each wait is
// written as the length of the item open on the slot, in its shortest form.
#include <gtest/gtest.h>

#include "engine/channel_buffers.h"
#include "engine/time_base.h"
#include "engine/wait_encoder.h"
#include "engine_support.h"

namespace {
struct SlotBench {
    Configuration config = test_config();
    std::unique_ptr<Conversion> cv;

    SlotBench()
    {
        cv = std::make_unique<Conversion>(config, SmfReader{});
        cv->state.track_program = 0;   // octave 1: a note byte is its key
    }

    void append(const Bytes& bytes)
    {
        for (std::uint8_t b : bytes)
            append_byte(*cv, 0, b);
    }

    std::string stream() const
    {
        const ChannelStream& s = cv->streams.stream[0];
        return to_hex(Bytes(s.start, s.cursor));
    }
};

// One step: the item byte that opens an item (a note or 0x75), then a wait.
struct Item {
    int byte;
    std::int32_t wait;
    bool sounding;   // the item is a note that sounds while the wait runs
};

struct WaitCase {
    const char* name;
    std::vector<Item> items;
    const char* expected;
};

const WaitCase kWaitCases[] = {
    {"zero removes the open item", {{0x75, 0, false}}, ""},
    {"24 on a fresh slot is the default length (note)", {{0x30, 24, true}}, "B0"},
    {"24 on a fresh slot is the default length (rest)", {{0x75, 24, false}}, "F5"},
    {"eighth note with the initial default", {{0x3C, 24, true}}, "BC"},
    {"quarter note then quarter rest", {{0x30, 48, true}, {0x75, 48, false}}, "30 30 75 30"},
    {"third equal short wait becomes the default",
     {{0x30, 12, true}, {0x32, 12, true}, {0x34, 12, true}, {0x35, 12, true}},
     "30 0C 32 0C 6A 0C B4 B5"},
    {"12 30 12 changes nothing", {{0x30, 12, true}, {0x32, 30, true}, {0x34, 12, true}}, "30 0C 32 1E 34 0C"},
    {"96 is still a short wait", {{0x30, 96, true}, {0x32, 96, true}, {0x34, 96, true}}, "30 60 32 60 6A 60 B4"},
    {"97 never becomes the default", {{0x30, 97, true}, {0x32, 97, true}, {0x34, 97, true}}, "30 61 32 61 34 61"},
    {"long waits leave the history alone",
     {{0x75, 12, false}, {0x75, 12, false}, {0x75, 200, false}, {0x75, 12, false}},
     "75 0C 75 0C 75 C0 75 08 6A 0C F5"},
    {"192 is one length byte (silent)", {{0x75, 192, false}}, "75 C0"},
    {"192 is one length byte (sounding)", {{0x30, 192, true}}, "30 C0"},
    {"193 silent", {{0x75, 193, false}}, "75 C0 75 01"},
    {"193 sounding", {{0x30, 193, true}}, "30 C0 74 30 01"},
    {"300 silent", {{0x75, 300, false}}, "75 C0 75 6C"},
    {"400 sounding", {{0x30, 400, true}}, "30 C0 74 30 C0 74 30 10"},
    {"1000 sounding uses no repeat",
     {{0x30, 1000, true}},
     "30 C0 74 30 C0 74 30 C0 74 30 C0 74 30 C0 74 30 28"},
    {"576 silent still takes plain pieces", {{0x75, 576, false}}, "75 C0 75 C0 75 C0"},
    {"577 silent takes the repeat", {{0x75, 577, false}}, "75 C0 60 02 75 C0 61 75 01"},
    {"768 silent ends on the repeat", {{0x75, 768, false}}, "75 C0 60 03 75 C0 61"},
    {"49344 silent: 255 repeats, then 1", {{0x75, 49344, false}}, "75 C0 60 FF 75 C0 61 60 01 75 C0 61"},
    {"49153 silent: 255 repeats and a 1-tick rest", {{0x75, 49153, false}}, "75 C0 60 FF 75 C0 61 75 01"},
};

class WaitForms : public ::testing::TestWithParam<WaitCase> {};

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(WaitForms, WritesTheStream)
{
    SlotBench bench;
    for (const Item& item : GetParam().items) {
        bench.append({static_cast<std::uint8_t>(item.byte)});
        Slot& slot = bench.cv->slots.slot[0];
        slot.note = item.sounding ? static_cast<std::int16_t>(item.byte) : 0;
        slot.note_byte = static_cast<std::uint8_t>(item.byte);
        emit_wait(*bench.cv, item.wait, 0);
    }
    EXPECT_EQ(bench.stream(), to_hex(from_hex(GetParam().expected))) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(EmitWait, WaitForms, ::testing::ValuesIn(kWaitCases));

TEST(EmitWait, ZeroKeepsTheCommandsBeforeTheItem)
{
    SlotBench bench;
    bench.append(from_hex("6D 77 73 05 3C"));
    emit_wait(*bench.cv, 0, 0);
    EXPECT_EQ(bench.stream(), "6D 77 73 05");
}

TEST(EmitWait, TiedPiecesRepeatTheNoteByteTheSlotStartedWith)
{
    // Key 48 started as note byte 0x3C under octave 2; the track program now
    // has octave 3, which would make it 0x48.
    SlotBench bench;
    bench.config.programs.rows[0].octave = 3;
    bench.append({0x3C});
    bench.cv->slots.slot[0].note = 48;
    bench.cv->slots.slot[0].note_byte = 0x3C;
    emit_wait(*bench.cv, 200, 0);
    EXPECT_EQ(bench.stream(), "3C C0 74 3C 08");
}

struct DriftCase {
    std::int32_t division;
    std::vector<std::int32_t> times;      // event times on one slot, from 0
    std::vector<std::int32_t> expected;   // output ticks of each interval
};

const DriftCase kDriftCases[] = {
    {480, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    {96, {1, 2}, {0, 1}},
    {480, {480, 640}, {48, 16}},
    // Thirds of an output tick: the slot keeps its fraction from call to call.
    {144, {1, 2, 3, 4, 5, 6}, {0, 1, 0, 0, 1, 0}},
    {96, {1, 3, 5, 7}, {0, 1, 1, 1}},
    // 44739243 x 48 wraps to -2147483632: no time passes, and the next
    // interval converts as if nothing had wrapped.
    {480, {44739243, 44739723}, {0, 48}},
};

class Drift : public ::testing::TestWithParam<DriftCase> {};

void PrintTo(const DriftCase& c, std::ostream* os)
{
    *os << "division " << c.division << ", " << c.times.size() << " events";
}

TEST_P(Drift, FollowsTheExactTime)
{
    SlotBench bench;
    ConverterState& st = bench.cv->state;
    Slot& slot = bench.cv->slots.slot[0];
    st.division = GetParam().division;
    std::vector<std::int32_t> got;
    for (std::int32_t t : GetParam().times) {
        st.current_time = t;
        got.push_back(to_output_ticks(*bench.cv, t - slot.last_time, 0));
        slot.last_time = t;
    }
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ToOutputTicks, Drift, ::testing::ValuesIn(kDriftCases));

TEST(ToOutputTicks, AWrappedNegativeIntervalWritesNoLength)
{
    // 89478005 x 48 wraps to -23056, which would be -48 output ticks: its
    // low byte would stand as a length of 208. The note gets no time and
    // is removed like a note released where it starts.
    TrackBuilder track;
    track.event(0, {0x90, 0x3C, 0x64}).event(89478005, {0x80, 0x3C, 0x00}).end();
    Converted out = convert(file_of({track}, 480));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_hex(out.image), hex_list({kHead + " 6D 77 73 05 78 11 75 FF FF"}));
}

TEST(ToOutputTicks, EachSlotKeepsItsOwnFraction)
{
    SlotBench bench;
    ConverterState& st = bench.cv->state;
    st.division = 96;
    st.current_time = 1;
    EXPECT_EQ(to_output_ticks(*bench.cv, 1, 0), 0);
    st.current_time = 2;
    EXPECT_EQ(to_output_ticks(*bench.cv, 2, 1), 1);   // slot 1's first call
    EXPECT_EQ(to_output_ticks(*bench.cv, 1, 0), 1);   // slot 0 catches up
}
}
