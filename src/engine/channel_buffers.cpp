#include "engine/channel_buffers.h"

#include <new>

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
}

const char* slot_allocation_message(int slot)
{
    return kMessages[fm_limits::slot_class(slot)].allocation;
}

const char* slot_overflow_message(int slot)
{
    return kMessages[fm_limits::slot_class(slot)].overflow;
}

void allocate_channel_buffers(ChannelStreamTable& streams)
{
    for (int k = 0; k < kSlotCount; ++k) {
        ChannelStream& s = streams.stream[static_cast<std::size_t>(k)];
        // The request is the capacity as an unsigned 16-bit byte count.
        std::size_t request = static_cast<std::uint16_t>(fm_limits::slot_capacity(k));
        s.storage.reset(new (std::nothrow) std::uint8_t[request]);
        if (!s.storage) {
            append_message(slot_allocation_message(k));
            fatal_exit();
        }
        s.start = s.storage.get();
        s.cursor = s.start;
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
    if (bytes_used(s) + 1 > fm_limits::slot_capacity(slot) - 2)
        overflow(slot);
    *s.cursor++ = byte;
}

void append_bytes(Conversion& cv, int slot, std::initializer_list<std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes)
        append_byte(cv, slot, b);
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
    if (bytes_used(cv.streams.stream[static_cast<std::size_t>(slot)]) > fm_limits::slot_capacity(slot))
        overflow(slot);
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
