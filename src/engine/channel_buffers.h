// The 47 channel buffers and their slot classes: slot 0 is the largest, the
// chord slots from 20 on the smallest. A stream may hold at most its
// capacity - 2 bytes before its 0xFF 0xFF terminator. A buffer costs only
// what its stream has held: it grows as the stream does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/conversion.h"
#include "output/format_limits.h"

const char* slot_allocation_message(int slot);
const char* slot_overflow_message(int slot);

inline std::int32_t bytes_used(const ChannelStream& stream)
{
    return static_cast<std::int32_t>(stream.cursor - stream.start);
}

inline void reset_stream(ChannelStream& stream)
{
    stream.cursor = stream.start;
}

// Appends a byte where the stream has no room left: grows the slot's
// storage, or, for a byte past capacity - 2, ends the conversion with the
// slot class's overflow message (storage that cannot be had: its allocation
// message).
void append_byte_making_room(Conversion& cv, int slot, std::uint8_t byte);

[[gnu::always_inline]] inline void append_byte(Conversion& cv, int slot, std::uint8_t byte)
{
    ChannelStream& s = cv.streams.stream[static_cast<std::size_t>(slot)];
    // The slow path stores the byte itself, so that an append that ends its
    // caller becomes a jump.
    if (s.cursor == s.room_end) {
        append_byte_making_room(cv, slot, byte);
        return;
    }
    *s.cursor++ = byte;
}

inline void append_bytes(Conversion& cv, int slot, std::initializer_list<std::uint8_t> bytes)
{
    ChannelStream& s = cv.streams.stream[static_cast<std::size_t>(slot)];
    // With room for them all, one check; else byte by byte, so that growth
    // and the budget act at the same byte as ever.
    if (s.room_end - s.cursor >= static_cast<std::ptrdiff_t>(bytes.size())) {
        std::uint8_t* next = s.cursor;
        for (std::uint8_t b : bytes)
            *next++ = b;
        s.cursor = next;
        return;
    }
    for (std::uint8_t b : bytes)
        append_byte(cv, slot, b);
}

void append_u16(Conversion& cv, int slot, std::uint16_t value);
// The 0xFF 0xFF terminator, which may use the two bytes kept free.
void append_terminator(Conversion& cv, int slot);
// A stream with its terminator must fit its capacity.
void check_slot_budget(Conversion& cv, int slot);

// The byte that the stream ends with, and its removal (the open item of the
// wait encoder).
inline std::uint8_t& last_stream_byte(Conversion& cv, int slot)
{
    return cv.streams.stream[static_cast<std::size_t>(slot)].cursor[-1];
}

inline void drop_last_stream_byte(Conversion& cv, int slot)
{
    ChannelStream& s = cv.streams.stream[static_cast<std::size_t>(slot)];
    if (s.cursor > s.start)
        --s.cursor;
}
