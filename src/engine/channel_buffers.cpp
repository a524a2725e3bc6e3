/*
 * Grows the channel streams as they fill and ends the conversion when one outgrows its slot. The
 * inline append_byte writes until the cursor meets room_end, then comes here, where the budget is
 * checked, storage is grown if full and room_end is moved on. Failures log the slot class's
 * message and leave through fatal_exit.
 */
#include "engine/channel_buffers.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "base/message_log.h"
#include "output/command_bytes.h"

namespace {
struct SlotClassMessages {
    const char* allocation;
    const char* overflow;
};

// The numbering of the messages is the program's own: two classes share
// "#6" and two share "#4".
const SlotClassMessages kMessages[fm_limits::kSlotClasses] = {
    {"Out of Memory #2\n", "Too long track! Memory over. #0\n"},
    {"Out of Memory #3\n", "Too long track! Memory over. #1\n"},
    {"Out of Memory #4\n", "Too long track! Memory over. #2\n"},
    {"Out of Memory #5\n", "Too long track! Memory over. #3\n"},
    {"Out of Memory #6\n", "Too long track! Memory over. #4\n"},
    {"Out of Memory #6\n", "Too long track! Memory over. #4\n"},
    {"Out of Memory #7\n", "Too long track! Memory over. #5\n"},
};

[[noreturn]] void overflow(int slot)
{
    append_message(slot_overflow_message(slot));
    fatal_exit();
}

constexpr std::int32_t kFirstAllocation = 1024;

// Storage for at least `needed` bytes, doubling up to the slot's capacity;
// the stream's bytes move along.
void grow(ChannelStream& s, int slot, std::int32_t needed)
{
    const std::int32_t capacity = fm_limits::slot_capacity(slot);
    // A stream with nothing allocated gets 1024 bytes, then 2048, then 4096. The capacity is
    // applied last and would cut a larger request short, so callers must not ask for more than it.
    std::int32_t size = std::max(kFirstAllocation, s.allocated * 2);
    size = std::min(std::max(size, needed), capacity);
    std::unique_ptr<std::uint8_t[]> storage(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!storage) {
        append_message(slot_allocation_message(slot));
        fatal_exit();
    }
    // Taken before the old storage is released, since start and cursor point into it. room_end is
    // left pointing there, so each caller sets it again after growing.
    const std::int32_t used = bytes_used(s);
    std::copy(s.start, s.cursor, storage.get());
    s.storage = std::move(storage);
    s.start = s.storage.get();
    s.cursor = s.start + used;
    s.allocated = size;
}
}

const char* slot_allocation_message(int slot)
{
    return kMessages[fm_limits::slot_class(slot)].allocation;
}

const char* slot_overflow_message(int slot)
{
    return kMessages[fm_limits::slot_class(slot)].overflow;
}

void append_byte_making_room(Conversion& cv, int slot, std::uint8_t byte)
{
    ChannelStream& s = cv.streams.stream[static_cast<std::size_t>(slot)];
    const std::int32_t budget = fm_limits::slot_capacity(slot) - 2;
    const std::int32_t used = bytes_used(s);
    // With a capacity of 10 the budget is 8: the eighth byte passes (7 + 1 is not above 8) and the
    // ninth ends the conversion.
    if (used + 1 > budget)
        overflow(slot);
    // Reaching room_end does not mean the storage is full: after a terminator the two can differ,
    // and then only room_end needs moving.
    if (s.start + s.allocated == s.cursor)
        grow(s, slot, s.allocated + 1);
    // The smaller limit counts: with 1024 bytes allocated and a capacity of 1025, room_end stops
    // at 1023, so the next append meets the budget check.
    s.room_end = s.start + std::min(s.allocated, budget);
    *s.cursor++ = byte;
}

void append_u16(Conversion& cv, int slot, std::uint16_t value)
{
    // Low byte first: 0x1234 is stored as 0x34, 0x12.
    append_byte(cv, slot, static_cast<std::uint8_t>(value & 0xFF));
    append_byte(cv, slot, static_cast<std::uint8_t>(value >> 8));
}

void append_terminator(Conversion& cv, int slot)
{
    // Every other write stops at capacity - 2, so the terminator always fits
    // the capacity.
    ChannelStream& s = cv.streams.stream[static_cast<std::size_t>(slot)];
    // Written directly rather than through append_byte, whose budget check would refuse these two
    // bytes in a full stream.
    if (s.allocated - bytes_used(s) < 2)
        grow(s, slot, bytes_used(s) + 2);
    *s.cursor++ = cmd::kEnd;
    *s.cursor++ = cmd::kEnd;
    s.room_end = s.cursor;   // a later append makes room and checks the budget again
}

void check_slot_budget(Conversion& cv, int slot)
{
    // Measured against the whole capacity, as the terminator is already counted; a stream of
    // exactly that size passes.
    if (bytes_used(cv.streams.stream[static_cast<std::size_t>(slot)]) > fm_limits::slot_capacity(slot))
        overflow(slot);
}
