/*
 * Presents a list of byte runs, in memory or behind a source function, as one stream with a single
 * position. The slow read finds the run at that position, fills the window if the run has no
 * memory of its own, and leaves a span from which the inline reads continue. The tag search and
 * the cursor functions use that same span, so a held cursor is settled into the position before
 * the reader moves.
 */
#include "smf/smf_reader.h"

#include <algorithm>
#include <utility>


namespace {
// Finds the segment that holds `pos` (which lies inside the stream).
std::size_t segment_of(const SmfReader& reader, std::int64_t pos)
{
    // The first start beyond pos belongs to the next run, so the one before it holds pos: with
    // starts 0, 10 and 30, position 10 gives run 1. Starts strictly increase because empty runs
    // are not appended.
    auto after = std::upper_bound(reader.segment_starts.begin(), reader.segment_starts.end(), pos);
    return static_cast<std::size_t>(after - reader.segment_starts.begin()) - 1;
}
}

void reader_use_bytes(SmfReader& reader, std::vector<std::uint8_t> bytes)
{
    auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    reader = SmfReader{};
    // The run appended below is a bare pointer into the shared vector, so the reader must hold the
    // owner to keep the bytes alive.
    reader.owners.push_back(owned);
    reader_append(reader, {owned->data(), 0, owned->size(), 0});
}

void reader_use_source(SmfReader& reader, SmfSource source, std::int64_t size)
{
    reader = SmfReader{};
    reader.sources.push_back(std::move(source));
    reader_append(reader, {nullptr, 0, static_cast<std::size_t>(size), 0});
}

void reader_append(SmfReader& reader, SmfSegment segment)
{
    if (segment.size == 0)
        return;
    reader.segments.push_back(segment);
    reader.segment_starts.push_back(reader.size);
    reader.size += static_cast<std::int64_t>(segment.size);
}

std::vector<std::uint8_t> reader_contents(SmfReader& reader)
{
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(reader.size));
    std::int64_t pos = reader.pos;
    reader.pos = 0;
    for (int b = read_byte(reader); b != -1; b = read_byte(reader))
        out.push_back(static_cast<std::uint8_t>(b));
    reader.pos = pos;
    return out;
}

bool take_run(SmfReader& reader, std::int32_t count, SmfSegment& run)
{
    if (count <= 0 || reader.pos < 0 || reader.pos + count > reader.size)
        return false;
    std::size_t k = segment_of(reader, reader.pos);
    const SmfSegment& s = reader.segments[k];
    std::int64_t offset = reader.pos - reader.segment_starts[k];
    // A request that crosses into the next run is refused whole: at offset 8 of a 10-byte run, a
    // count of 3 fails.
    if (offset + count > static_cast<std::int64_t>(s.size))
        return false;
    run = {s.data ? s.data + offset : nullptr, s.offset + offset, static_cast<std::size_t>(count), s.source};
    reader.pos += count;
    return true;
}

std::size_t read_run(const SmfReader& reader, const SmfSegment& run, std::size_t from, std::uint8_t* buffer,
                     std::size_t size)
{
    if (from >= run.size)
        return 0;
    std::size_t count = std::min(size, run.size - from);
    if (run.data) {
        std::copy_n(run.data + from, count, buffer);
        return count;
    }
    return reader.sources[run.source](run.offset + static_cast<std::int64_t>(from), buffer, count);
}

int read_byte_slow(SmfReader& reader)
{
    if (reader.pos < 0 || reader.pos >= reader.size)
        return -1;
    std::size_t k = reader.current;
    std::int64_t offset = reader.pos - reader.segment_starts[k];
    // The run of the last read is tried first; the binary search is needed only when the position
    // has left it.
    if (offset < 0 || offset >= static_cast<std::int64_t>(reader.segments[k].size)) {
        k = segment_of(reader, reader.pos);
        reader.current = k;
        offset = reader.pos - reader.segment_starts[k];
    }
    const SmfSegment& s = reader.segments[k];
    const std::int64_t segment_start = reader.segment_starts[k];
    if (s.data) {
        reader.span = {};
        reader.span.bytes = s.data;
        reader.span.start = segment_start;
        reader.span.size = static_cast<std::int64_t>(s.size);
        ++reader.pos;
        return s.data[offset];
    }
    std::int64_t at = s.offset + offset;
    if (s.source != reader.window_source || at < reader.window_offset
        || at >= reader.window_offset + static_cast<std::int64_t>(reader.window_filled)) {
        // A short stream needs no more window than it has bytes.
        const std::size_t room = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(reader.window_size), std::max<std::int64_t>(reader.size, 1)));
        if (reader.window.size() != room)
            reader.window.resize(room);
        // The window begins at the wanted byte and may reach past this run. The old span may point
        // into the bytes overwritten here, so both ways on from here replace or clear it.
        reader.window_filled = reader.sources[s.source](at, reader.window.data(), room);
        reader.window_source = s.source;
        reader.window_offset = at;
        if (reader.window_filled == 0) {
            reader.span = {};
            return -1;   // a source with nothing at this offset
        }
    }
    // The window as far as it holds bytes of this segment (it may have been
    // read for another segment of the same source).
    const std::int64_t window_start = segment_start + (reader.window_offset - s.offset);
    // Clipped to the run: if that starts at stream position 40 and source offset 100, a window at
    // offset 90 starts at 30, so the span starts at 40, ten bytes into the window.
    const std::int64_t span_start = std::max(window_start, segment_start);
    const std::int64_t span_end = std::min(window_start + static_cast<std::int64_t>(reader.window_filled),
                                           segment_start + static_cast<std::int64_t>(s.size));
    reader.span = {};
    reader.span.bytes = reader.window.data() + (span_start - window_start);
    reader.span.start = span_start;
    reader.span.size = span_end - span_start;
    ++reader.pos;
    return reader.window[static_cast<std::size_t>(at - reader.window_offset)];
}

bool search_chunk(SmfReader& reader, const char (&tag)[5])
{
    // The last four bytes read, the latest lowest; compared whole with the
    // tag. Inside the reader's span the bytes are scanned where they lie.
    std::uint32_t wanted = 0;
    for (int i = 0; i < 4; ++i)
        wanted = (wanted << 8) | static_cast<unsigned char>(tag[i]);
    std::uint32_t last = 0;
    // A match needs four bytes, so three are loaded without comparing. Later bytes push the oldest
    // out of the 32 bits, which finds a tag at any alignment and across two spans.
    for (int i = 0; i < 3; ++i) {
        int b = read_byte(reader);
        if (b == -1)
            return false;
        last = (last << 8) | static_cast<std::uint32_t>(b);
    }
    for (;;) {
        const std::int64_t at = reader.pos - reader.span.start;
        if (at >= 0 && at < reader.span.size) {
            const std::uint8_t* p = reader.span.bytes + at;
            const std::uint8_t* end = reader.span.bytes + reader.span.size;
            while (p != end) {
                last = (last << 8) | *p++;
                if (last == wanted) {
                    reader.pos += p - (reader.span.bytes + at);
                    return true;
                }
            }
            reader.pos += end - (reader.span.bytes + at);
            continue;
        }
        int b = read_byte_slow(reader);
        if (b == -1)
            return false;
        last = (last << 8) | static_cast<std::uint32_t>(b);
        if (last == wanted)
            return true;
    }
}

CursorRead read_byte_past_cursor(SmfReader& reader, const ByteCursor& cursor)
{
    // Reads through the cursor did not move the position, so it is brought up to date first. If
    // the byte read is the last of its span, the new cursor is empty and the next read comes here
    // again.
    settle_cursor(reader, cursor);
    const int byte = read_byte(reader);
    return {byte, cursor_at(reader)};
}

void unread_past_cursor(SmfReader& reader, ByteCursor& cursor)
{
    settle_cursor(reader, cursor);
    // Stepping back may land before the span; the cursor is then empty and the next read goes
    // through the reader.
    unread_byte(reader);
    cursor = cursor_at(reader);
}
