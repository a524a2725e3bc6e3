// The byte reader over the input Standard MIDI File. The input is a sequence
// of byte runs held in memory (a mapped file, a buffer, or the pieces of a
// split image that point back into the file), read as one stream. It
// behaves like a buffered file: the end of the data reads as -1 without
// moving the position, seeks may go past the end, and a step back moves the
// position one byte back from wherever it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SmfSegment {
    const std::uint8_t* data;
    std::size_t size;
};

struct SmfReader {
    std::vector<SmfSegment> segments;
    std::vector<std::int64_t> segment_starts;
    std::vector<std::shared_ptr<const void>> owners;   // keep the runs alive
    std::int64_t size = 0;
    std::int64_t pos = 0;
    std::size_t current = 0;   // the segment that held the last byte read
};

// The reader over one run of bytes that `owner` keeps alive.
void reader_use_bytes(SmfReader& reader, const std::uint8_t* data, std::size_t size,
                      std::shared_ptr<const void> owner);
void reader_use_bytes(SmfReader& reader, std::vector<std::uint8_t> bytes);
// Appends a run to the end of the stream.
void reader_append(SmfReader& reader, SmfSegment segment);
// The whole stream as one buffer (for tests and tools).
std::vector<std::uint8_t> reader_contents(const SmfReader& reader);
// The next `count` bytes when they lie in one run (the position then moves
// past them); nullptr otherwise, and the position stays.
const std::uint8_t* take_contiguous(SmfReader& reader, std::int32_t count);

int read_byte(SmfReader& reader);                       // 0..255, or -1 at the end
void skip_bytes(SmfReader& reader, std::int32_t count); // relative to the position
void unread_byte(SmfReader& reader);
void seek_to(SmfReader& reader, std::int32_t offset);   // absolute
// A variable-length quantity of at most four bytes; the fourth byte is taken
// whole, and the end of the data enters the sum as -1.
std::int32_t read_vlq(SmfReader& reader);

// Scans forward for a four-letter chunk tag; on success the position is just
// after the tag.
bool search_chunk(SmfReader& reader, const char (&tag)[5]);
