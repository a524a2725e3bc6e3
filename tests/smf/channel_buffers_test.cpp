/*
 * Pins down how many bytes an output slot may hold and which messages go with it. A table of slot
 * ranges drives the capacity and fill tests: the first walks every slot, the others take both ends
 * of each range. Appending needs a fixed order, first a conversion, then allocate_channel_buffers,
 * then bytes into a stream. The terminator takes the last two bytes of a capacity, so commands may
 * use capacity - 2.
 */
#include "engine/channel_buffers.h"

#include "smf_test_helpers.h"

namespace {
using ChannelBuffers = ConsoleTest;

// A run of neighbouring slots with one capacity; first and last are both included. Two classes can
// share their messages, as slots 6 to 11 and 12 to 19 do.
struct SlotClassRow {
    int first;
    int last;
    std::int32_t capacity;
    const char* allocation_message;
    const char* overflow_message;
};

const SlotClassRow kClasses[] = {
    {0, 0, 58000, "Out of Memory #2\n", "Too long track! Memory over. #0\n"},
    {1, 1, 49714, "Out of Memory #3\n", "Too long track! Memory over. #1\n"},
    {2, 2, 29000, "Out of Memory #4\n", "Too long track! Memory over. #2\n"},
    {3, 5, 19333, "Out of Memory #5\n", "Too long track! Memory over. #3\n"},
    {6, 11, 9666, "Out of Memory #6\n", "Too long track! Memory over. #4\n"},
    {12, 19, 5800, "Out of Memory #6\n", "Too long track! Memory over. #4\n"},
    {20, 46, 1933, "Out of Memory #7\n", "Too long track! Memory over. #5\n"},
};

TEST_F(ChannelBuffers, EverySlotHasItsClassCapacityAndMessages)
{
    std::int32_t total = 0;
    for (const SlotClassRow& row : kClasses) {
        for (int slot = row.first; slot <= row.last; ++slot) {
            EXPECT_EQ(fm_limits::slot_capacity(slot), row.capacity) << slot;
            EXPECT_STREQ(slot_allocation_message(slot), row.allocation_message) << slot;
            EXPECT_STREQ(slot_overflow_message(slot), row.overflow_message) << slot;
            total += fm_limits::slot_capacity(slot);
        }
    }
    // Summed per slot, so a gap or overlap in the ranges shows up: 58000 + 49714 + 29000 + 3 *
    // 19333 + 6 * 9666 + 8 * 5800 + 27 * 1933.
    EXPECT_EQ(total, 351300);
}

TEST_F(ChannelBuffers, AllocationStartsEveryStreamEmpty)
{
    auto cv = conversion_over({});
    allocate_channel_buffers(cv->streams);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const ChannelStream& s = cv->streams.stream[static_cast<std::size_t>(slot)];
        ASSERT_NE(s.start, nullptr) << slot;
        EXPECT_EQ(s.cursor, s.start) << slot;
    }
}

TEST_F(ChannelBuffers, StreamOfCapacityMinusTwoBytesFitsWithItsTerminator)
{
    // The first and last slot of every class: capacity - 2 command bytes and
    // the terminator fill the buffer exactly and pass the budget check.
    for (const SlotClassRow& row : kClasses) {
        for (int slot : {row.first, row.last}) {
            auto cv = conversion_over({});
            allocate_channel_buffers(cv->streams);
            for (std::int32_t i = 0; i < row.capacity - 2; ++i)
                append_byte(*cv, slot, static_cast<std::uint8_t>(i));
            append_terminator(*cv, slot);
            const ChannelStream& s = cv->streams.stream[static_cast<std::size_t>(slot)];
            EXPECT_EQ(bytes_used(s), row.capacity) << slot;
            // The fill pattern wraps at 256. With capacity 1933 the last command byte has index
            // 1930 and must hold 1930 - 7 * 256 = 138.
            EXPECT_EQ(s.start[row.capacity - 3], static_cast<std::uint8_t>(row.capacity - 3)) << slot;
            EXPECT_EQ(s.start[row.capacity - 2], 0xFF) << slot;
            EXPECT_EQ(s.start[row.capacity - 1], 0xFF) << slot;
            EXPECT_FALSE(ends_fatally([&] { check_slot_budget(*cv, slot); })) << slot;
        }
    }
    EXPECT_EQ(console, "");
}

TEST_F(ChannelBuffers, OneMoreByteFailsAtOnceWithTheClassMessage)
{
    for (const SlotClassRow& row : kClasses) {
        for (int slot : {row.first, row.last}) {
            // The comparison below takes the whole console text, so the previous slot's message
            // has to go first.
            console.clear();
            auto cv = conversion_over({});
            allocate_channel_buffers(cv->streams);
            for (std::int32_t i = 0; i < row.capacity - 2; ++i)
                append_byte(*cv, slot, 0x75);
            EXPECT_TRUE(ends_fatally([&] { append_byte(*cv, slot, 0x75); })) << slot;
            EXPECT_EQ(console, row.overflow_message) << slot;
            // Nothing was stored past the budget.
            EXPECT_EQ(bytes_used(cv->streams.stream[static_cast<std::size_t>(slot)]), row.capacity - 2) << slot;
        }
    }
}

TEST_F(ChannelBuffers, SixteenBitValueIsWrittenLowByteFirstWithinTheBudget)
{
    auto cv = conversion_over({});
    allocate_channel_buffers(cv->streams);
    append_u16(*cv, 20, 0x1234);
    const ChannelStream& s = cv->streams.stream[20];
    EXPECT_EQ(to_hex(Bytes(s.start, s.cursor)), "34 12");

    // With one byte left before the budget, the high byte overflows.
    for (std::int32_t i = 2; i < 1933 - 3; ++i)
        append_byte(*cv, 20, 0x00);
    // The stream holds 1930 bytes here and commands may take 1931, so the low byte still fits and
    // the high byte raises the message.
    EXPECT_TRUE(ends_fatally([&] { append_u16(*cv, 20, 0x1234); }));
    EXPECT_EQ(console, "Too long track! Memory over. #5\n");
}
}
