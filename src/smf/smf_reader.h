// The byte reader over the input Standard MIDI File. The input is a sequence
// of byte runs, read as one stream: runs in memory (a buffer, the bytes a
// format 0 split wrote) and runs of a source that is read through a small
// window only where the converter looks (the input file, or a part of a
// format 0 split that is made again whenever it is read). It behaves like a
// buffered file: the end of the data reads as -1 without moving the
// position, seeks may go past the end, and a step back moves the position one
// byte back from wherever it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Reads up to `size` bytes at `offset` of a source; the count read, 0 at the
// end or on error.
using SmfSource = std::function<std::size_t(std::int64_t offset, std::uint8_t* buffer, std::size_t size)>;

struct SmfSegment {
    const std::uint8_t* data;   // nullptr: the run is read from a source
    std::int64_t offset;        // where the run starts in that source
    std::size_t size;
    std::size_t source = 0;     // index into SmfReader::sources
};

// Positions [start, start + size) of the stream lie one after the other at
// `bytes`: the run the last slow read found, so that the next reads take
// the inline path. A copy of a reader starts without it, since it may point
// into the reader's own window.
struct ReadSpan {
    const std::uint8_t* bytes = nullptr;
    std::int64_t start = 0;
    std::int64_t size = 0;

    ReadSpan() = default;
    ReadSpan(const ReadSpan&) {}
    ReadSpan& operator=(const ReadSpan&)
    {
        bytes = nullptr;
        start = 0;
        size = 0;
        return *this;
    }
    ReadSpan(ReadSpan&&) = default;
    ReadSpan& operator=(ReadSpan&&) = default;
};

// Storage whose bytes start uninitialised: the window is filled before any
// of it is read, so clearing 64 KiB for every reader would be wasted.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

struct SmfReader {
    std::vector<SmfSegment> segments;
    std::vector<std::int64_t> segment_starts;
    std::vector<std::shared_ptr<const void>> owners;   // keep the runs in memory alive
    std::vector<SmfSource> sources;
    std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> window;   // room for the source bytes read last
    std::size_t window_filled = 0;                     // how many of them there are
    std::size_t window_size = 65536;
    std::size_t window_source = 0;
    std::int64_t window_offset = 0;
    std::int64_t size = 0;
    std::int64_t pos = 0;
    std::size_t current = 0;   // the segment that held the last byte read
    ReadSpan span;
};

// The reader over bytes in memory.
void reader_use_bytes(SmfReader& reader, std::vector<std::uint8_t> bytes);
// The reader over a source of `size` bytes (an input file, say).
void reader_use_source(SmfReader& reader, SmfSource source, std::int64_t size);
// Appends a run to the end of the stream.
void reader_append(SmfReader& reader, SmfSegment segment);
// The whole stream as one buffer (for tests and tools).
std::vector<std::uint8_t> reader_contents(SmfReader& reader);
// The next `count` bytes as one run, when they lie within one (the position
// then moves past them); false otherwise, and the position stays.
bool take_run(SmfReader& reader, std::int32_t count, SmfSegment& run);
// Copies up to `size` bytes of a run of this reader, from `from` on, without
// moving the position; the count copied.
std::size_t read_run(const SmfReader& reader, const SmfSegment& run, std::size_t from, std::uint8_t* buffer,
                     std::size_t size);

// The read of a byte outside the reader's span.
int read_byte_slow(SmfReader& reader);

// 0..255, or -1 at the end.
inline int read_byte(SmfReader& reader)
{
    // One unsigned compare: a position before the span wraps to a large
    // offset and fails it as one past its end does.
    const std::uint64_t at = static_cast<std::uint64_t>(reader.pos) - static_cast<std::uint64_t>(reader.span.start);
    if (at < static_cast<std::uint64_t>(reader.span.size)) {
        ++reader.pos;
        return reader.span.bytes[at];
    }
    return read_byte_slow(reader);
}
// Relative to the position; a move before the start fails and leaves it.
inline void skip_bytes(SmfReader& reader, std::int32_t count)
{
    if (reader.pos + count >= 0)
        reader.pos += count;
}

inline void unread_byte(SmfReader& reader)
{
    skip_bytes(reader, -1);
}

// Absolute; a negative offset leaves the position.
inline void seek_to(SmfReader& reader, std::int32_t offset)
{
    if (offset >= 0)
        reader.pos = offset;
}

// A variable-length quantity of at most four bytes; the fourth byte is taken
// whole, and the end of the data enters the sum as -1.
inline std::int32_t read_vlq(SmfReader& reader)
{
    std::int32_t b1 = read_byte(reader);
    if (b1 < 0x80)
        return b1;
    std::int32_t b2 = read_byte(reader);
    if (b2 < 0x80)
        return (b1 - 0x80) * 128 + b2;
    std::int32_t b3 = read_byte(reader);
    if (b3 < 0x80)
        return (b1 - 0x80) * 16384 + (b2 - 0x80) * 128 + b3;
    std::int32_t b4 = read_byte(reader);
    return (b1 - 0x80) * 2097152 + (b2 - 0x80) * 16384 + (b3 - 0x80) * 128 + b4;
}

// Scans forward for a four-letter chunk tag; on success the position is just
// after the tag.
bool search_chunk(SmfReader& reader, const char (&tag)[5]);

// A loop that reads many bytes (the events of a track) keeps a cursor over
// the reader's span in its own variables, where a byte costs one compare and
// no store to the reader. Nothing else may read while a cursor is held:
// `settle_cursor` gives the reader its position back first.
struct ByteCursor {
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
};

inline ByteCursor cursor_at(const SmfReader& reader)
{
    const std::uint64_t at = static_cast<std::uint64_t>(reader.pos) - static_cast<std::uint64_t>(reader.span.start);
    if (at < static_cast<std::uint64_t>(reader.span.size))
        return {reader.span.bytes + at, reader.span.bytes + reader.span.size};
    return {};
}

inline void settle_cursor(SmfReader& reader, const ByteCursor& cursor)
{
    if (cursor.next)
        reader.pos = reader.span.start + (cursor.next - reader.span.bytes);
}

// The read past a cursor's end: the reader's own read, and a cursor over the
// span it found.
struct CursorRead {
    int byte;
    ByteCursor cursor;
};
CursorRead read_byte_past_cursor(SmfReader& reader, const ByteCursor& cursor);

// As read_byte.
[[gnu::always_inline]] inline int cursor_read(SmfReader& reader, ByteCursor& cursor)
{
    if (cursor.next != cursor.end)
        return *cursor.next++;
    const CursorRead read = read_byte_past_cursor(reader, cursor);
    cursor = read.cursor;
    return read.byte;
}

// As unread_byte, after a byte was read.
void unread_past_cursor(SmfReader& reader, ByteCursor& cursor);
[[gnu::always_inline]] inline void cursor_unread(SmfReader& reader, ByteCursor& cursor)
{
    // A byte read through the cursor lies before its next byte in the span.
    if (cursor.next != nullptr && cursor.next != reader.span.bytes)
        --cursor.next;
    else
        unread_past_cursor(reader, cursor);
}

// As read_vlq.
[[gnu::always_inline]] inline std::int32_t cursor_vlq(SmfReader& reader, ByteCursor& cursor)
{
    std::int32_t b1 = cursor_read(reader, cursor);
    if (b1 < 0x80)
        return b1;
    std::int32_t b2 = cursor_read(reader, cursor);
    if (b2 < 0x80)
        return (b1 - 0x80) * 128 + b2;
    std::int32_t b3 = cursor_read(reader, cursor);
    if (b3 < 0x80)
        return (b1 - 0x80) * 16384 + (b2 - 0x80) * 128 + b3;
    std::int32_t b4 = cursor_read(reader, cursor);
    return (b1 - 0x80) * 2097152 + (b2 - 0x80) * 16384 + (b3 - 0x80) * 128 + b4;
}
