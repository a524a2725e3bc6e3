/*
 * Checks the per-slot output buffers of a conversion: their capacities and messages, how storage
 * grows, and where a stream overflows. Bytes are appended to a slot until its budget, the capacity
 * less two bytes for the terminator, is reached; one more byte has to end the conversion through
 * the fatal path with the message of that slot's class. The later tests run whole songs over one
 * shared ChannelStreamTable, to show that storage is reused between files and taken only for slots
 * a song opens.
 */
#include "engine/channel_buffers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/convert_memory.h"
#include "support/console_capture.h"
#include "support/convert.h"

namespace {
class ChannelBuffers : public ::testing::Test {
protected:
    ConsoleCapture capture;
    // Refers into capture, so it has to be declared after it: members are initialised in the order
    // of declaration.
    std::string& console = capture.text;
};

struct SlotClassRow {
    int first;
    int last;
    std::int32_t capacity;
    const char* allocation_message;
    const char* overflow_message;
};

// First and last are inclusive. Slots 6 to 11 and 12 to 19 share their messages but not their
// capacity, so they need separate rows.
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
    // The classes add up as 58000 + 49714 + 29000 + 3 * 19333 + 6 * 9666 + 8 * 5800 + 27 * 1933.
    EXPECT_EQ(total, 351300);
}

TEST_F(ChannelBuffers, StorageGrowsWithTheStreamAndIsKeptWhenItStartsAgain)
{
    auto cv = conversion_over({});
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(cv->streams.stream[static_cast<std::size_t>(slot)].allocated, 0) << slot;
    ChannelStream& s = cv->streams.stream[3];
    for (std::int32_t i = 0; i < 5000; ++i) {
        // The pattern repeats after 251 bytes, which does not divide 1024: a byte misplaced by
        // 1024 during growth would differ by 20 steps of the pattern and be noticed.
        append_byte(*cv, 3, static_cast<std::uint8_t>(i % 251));
        // Never more than twice what the stream holds (or the first 1 KiB),
        // never more than the slot's capacity.
        ASSERT_LE(s.allocated, std::max<std::int32_t>(1024, 2 * bytes_used(s))) << i;
        ASSERT_LE(s.allocated, 19333) << i;
    }
    for (std::int32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(s.start[i], static_cast<std::uint8_t>(i % 251)) << i;   // kept across every growth
    const std::uint8_t* storage = s.start;
    reset_stream(s);
    // The same 5000 bytes fit the storage already held, so no growth may move the start address.
    for (std::int32_t i = 0; i < 5000; ++i)
        append_byte(*cv, 3, 0x11);
    EXPECT_EQ(s.start, storage);
    EXPECT_EQ(bytes_used(s), 5000);
}

TEST_F(ChannelBuffers, StreamOfCapacityMinusTwoBytesFitsWithItsTerminator)
{
    // The first and last slot of every class: capacity - 2 command bytes and
    // the terminator fill the buffer exactly and pass the budget check.
    for (const SlotClassRow& row : kClasses) {
        for (int slot : {row.first, row.last}) {
            auto cv = conversion_over({});
            for (std::int32_t i = 0; i < row.capacity - 2; ++i)
                append_byte(*cv, slot, static_cast<std::uint8_t>(i));
            append_terminator(*cv, slot);
            const ChannelStream& s = cv->streams.stream[static_cast<std::size_t>(slot)];
            EXPECT_EQ(bytes_used(s), row.capacity) << slot;
            // The last command byte sits just before the terminator and holds the low eight bits
            // of its index: for slot 20 that is index 1930, or 0x8A.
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
            // The capture lasts for the whole test, so the message of the previous slot has to go
            // before this one is compared.
            console.clear();
            auto cv = conversion_over({});
            for (std::int32_t i = 0; i < row.capacity - 2; ++i)
                append_byte(*cv, slot, 0x75);
            // Two bytes of the capacity are still free here, but they are kept for the terminator.
            // In slot 20, 1931 bytes fit and the 1932nd fails.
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
    append_u16(*cv, 20, 0x1234);
    const ChannelStream& s = cv->streams.stream[20];
    EXPECT_EQ(to_hex(Bytes(s.start, s.cursor)), "34 12");

    // With one byte left before the budget, the high byte overflows.
    for (std::int32_t i = 2; i < 1933 - 3; ++i)
        append_byte(*cv, 20, 0x00);
    // The stream holds 2 + 1928 = 1930 bytes, so the low byte takes the last place of the 1931 and
    // the high byte has none.
    EXPECT_TRUE(ends_fatally([&] { append_u16(*cv, 20, 0x1234); }));
    EXPECT_EQ(console, "Too long track! Memory over. #5\n");
}

TEST_F(ChannelBuffers, SeveralBytesFillTheBudgetExactlyAndFailOnTheFirstByteBeyond)
{
    // Slot 20's budget is 1931 bytes: three bytes fit after 1928, and of three
    // after 1929 the first two are stored before the third overflows.
    auto cv = conversion_over({});
    const ChannelStream& s = cv->streams.stream[20];
    for (std::int32_t i = 0; i < 1928; ++i)
        append_byte(*cv, 20, 0x00);
    append_bytes(*cv, 20, {0x01, 0x02, 0x03});
    EXPECT_EQ(bytes_used(s), 1931);
    EXPECT_EQ(to_hex(Bytes(s.cursor - 3, s.cursor)), "01 02 03");
    // Also makes sure that the message compared at the end comes from the second conversion alone.
    EXPECT_EQ(console, "");

    auto cv2 = conversion_over({});
    const ChannelStream& s2 = cv2->streams.stream[20];
    for (std::int32_t i = 0; i < 1929; ++i)
        append_byte(*cv2, 20, 0x00);
    EXPECT_TRUE(ends_fatally([&] { append_bytes(*cv2, 20, {0x01, 0x02, 0x03}); }));
    EXPECT_EQ(bytes_used(s2), 1931);
    EXPECT_EQ(to_hex(Bytes(s2.cursor - 2, s2.cursor)), "01 02");
    EXPECT_EQ(console, "Too long track! Memory over. #5\n");
}
}

namespace {
// A song of `notes` notes on as many channels as `chord` asks at once.
Bytes chord_song(int notes, int chord)
{
    TrackBuilder t;
    for (int i = 0; i < notes; ++i) {
        // Chord notes lie three keys apart, so they stay distinct, and i % 5 shifts the whole
        // chord: with i = 4 and chord = 3 the keys are 44, 47 and 50.
        for (int k = 0; k < chord; ++k)
            t.event(0, {0x90, static_cast<std::uint8_t>(40 + k * 3 + i % 5), 0x64});
        // Only the first note-off carries the 120 ticks; the others follow at delta 0, so the
        // chord ends together.
        for (int k = 0; k < chord; ++k)
            t.event(k == 0 ? 120 : 0, {0x80, static_cast<std::uint8_t>(40 + k * 3 + i % 5), 0x40});
    }
    t.end();
    return smf_file(1, 480, {t});
}

TEST_F(ChannelBuffers, ABatchLendsItsBuffersFromFileToFileWithoutCarryingBytesOver)
{
    const Bytes long_song = chord_song(2000, 6);
    const Bytes short_song = chord_song(3, 2);
    // Converted without the shared buffers, this image is the reference for the short song when it
    // runs after the long one.
    const std::vector<std::uint8_t> short_alone =
        convert_smf_bytes(empty_configuration(), ConversionSettings{}, short_song);
    ChannelStreamTable buffers;
    auto convert = [&](const Bytes& song) {
        return convert_smf(empty_configuration(), ConversionSettings{}, reader_over(song), buffers);
    };
    const std::vector<std::uint8_t> long_image = convert(long_song);
    const std::uint8_t* slot0 = buffers.stream[0].start;
    ASSERT_NE(slot0, nullptr);
    // Past the first 1 KiB, so the short song next runs in storage that has grown and still held
    // the long song's bytes.
    EXPECT_GT(buffers.stream[0].allocated, 1024);
    EXPECT_EQ(to_hex(convert(short_song)), to_hex(short_alone));
    EXPECT_EQ(buffers.stream[0].start, slot0);   // the same storage, not a new one
    // Going back to the long song shows that the short one in between left nothing behind that
    // alters the image.
    EXPECT_EQ(to_hex(convert(long_song)), to_hex(long_image));
}

TEST_F(ChannelBuffers, OnlyTheSlotsASongOpensTakeStorage)
{
    // Three-note chords: slots 0 to 2 hold streams, the 44 others are never
    // opened and never allocated.
    ChannelStreamTable buffers;
    // The image is not needed: the table outlives the conversion, and what it allocated can be
    // read from it afterwards.
    convert_smf(empty_configuration(), ConversionSettings{}, reader_over(chord_song(4, 3)), buffers);
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(buffers.stream[static_cast<std::size_t>(slot)].allocated > 0, slot < 3) << slot;
}
}
