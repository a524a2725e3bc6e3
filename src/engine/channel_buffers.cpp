#include "engine/channel_buffers.h"

#include <new>

#include "driver/abort_path.h"
#include "driver/message_log.h"
#include "output/command_bytes.h"

namespace {
struct SlotClass {
    int first_slot;
    std::int32_t multiplier;
    std::int32_t divisor;
    const char* allocation_message;
    const char* overflow_message;
};

// The numbering of the messages is the program's own: two classes share
// "#6" and two share "#4".
const SlotClass kSlotClasses[] = {
    {0, 1, 1, "Out of Memory #2\n", "Too long track! Memory over. #0\n"},
    {1, 6, 7, "Out of Memory #3\n", "Too long track! Memory over. #1\n"},
    {2, 1, 2, "Out of Memory #4\n", "Too long track! Memory over. #2\n"},
    {3, 1, 3, "Out of Memory #5\n", "Too long track! Memory over. #3\n"},
    {6, 1, 6, "Out of Memory #6\n", "Too long track! Memory over. #4\n"},
    {12, 1, 10, "Out of Memory #6\n", "Too long track! Memory over. #4\n"},
    {20, 1, 30, "Out of Memory #7\n", "Too long track! Memory over. #5\n"},
};

const SlotClass& class_of(int slot)
{
    const SlotClass* found = &kSlotClasses[0];
    for (const SlotClass& c : kSlotClasses)
        if (slot >= c.first_slot)
            found = &c;
    return *found;
}

[[noreturn]] void overflow(Conversion& cv, int slot)
{
    append_message(slot_overflow_message(slot));
    abort_conversion(cv.streams);
}
}

std::int32_t slot_capacity(int slot)
{
    const SlotClass& c = class_of(slot);
    return kBufferBaseSize * c.multiplier / c.divisor;
}

const char* slot_allocation_message(int slot)
{
    return class_of(slot).allocation_message;
}

const char* slot_overflow_message(int slot)
{
    return class_of(slot).overflow_message;
}

void allocate_channel_buffers(ChannelStreamTable& streams)
{
    for (int k = 0; k < kSlotCount; ++k) {
        ChannelStream& s = streams.stream[static_cast<std::size_t>(k)];
        // The request is the capacity as an unsigned 16-bit byte count.
        std::size_t request = static_cast<std::uint16_t>(slot_capacity(k));
        s.storage.reset(new (std::nothrow) std::uint8_t[request]);
        if (!s.storage) {
            append_message(slot_allocation_message(k));
            abort_channels(streams, k);
        }
        s.start = s.storage.get();
        s.cursor = s.start;
    }
}

void release_channel_buffers(ChannelStreamTable& streams, int count)
{
    for (int k = 0; k < count && k < kSlotCount; ++k) {
        ChannelStream& s = streams.stream[static_cast<std::size_t>(k)];
        s.storage.reset();
        s.start = nullptr;
        s.cursor = nullptr;
    }
}

std::int32_t bytes_used(const ChannelStream& stream)
{
    return static_cast<std::int32_t>(stream.cursor - stream.start);
}

void reset_stream(ChannelStream& stream)
{
    stream.cursor = stream.start;
}

void append_byte(Conversion& cv, int slot, std::uint8_t byte)
{
    ChannelStream& s = cv.streams.stream[static_cast<std::size_t>(slot)];
    if (bytes_used(s) + 1 > slot_capacity(slot) - 2)
        overflow(cv, slot);
    *s.cursor++ = byte;
}

void append_u16(Conversion& cv, int slot, std::uint16_t value)
{
    append_byte(cv, slot, static_cast<std::uint8_t>(value & 0xFF));
    append_byte(cv, slot, static_cast<std::uint8_t>(value >> 8));
}

void append_terminator(Conversion& cv, int slot)
{
    // Every other write stops at capacity - 2, so the terminator always fits.
    ChannelStream& s = cv.streams.stream[static_cast<std::size_t>(slot)];
    *s.cursor++ = cmd::kEnd;
    *s.cursor++ = cmd::kEnd;
}

void check_slot_budget(Conversion& cv, int slot)
{
    if (bytes_used(cv.streams.stream[static_cast<std::size_t>(slot)]) > slot_capacity(slot))
        overflow(cv, slot);
}

std::uint8_t& last_stream_byte(Conversion& cv, int slot)
{
    return cv.streams.stream[static_cast<std::size_t>(slot)].cursor[-1];
}

void drop_last_stream_byte(Conversion& cv, int slot)
{
    ChannelStream& s = cv.streams.stream[static_cast<std::size_t>(slot)];
    if (s.cursor > s.start)
        --s.cursor;
}
