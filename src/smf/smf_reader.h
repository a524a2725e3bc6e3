// The byte reader over the input Standard MIDI File. The input is a sequence
// of byte runs, read as one stream: runs in memory (a buffer, the bytes a
// format 0 split wrote) and runs of the input file, which is read through a
// small window only where the converter looks. It
// behaves like a buffered file: the end of the data reads as -1 without
// moving the position, seeks may go past the end, and a step back moves the
// position one byte back from wherever it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct InputFile;

struct SmfSegment {
    const std::uint8_t* data;   // nullptr: the run is in the input file
    std::int64_t file_offset;
    std::size_t size;
};

struct SmfReader {
    std::vector<SmfSegment> segments;
    std::vector<std::int64_t> segment_starts;
    std::vector<std::shared_ptr<const void>> owners;   // keep the runs in memory alive
    std::shared_ptr<const InputFile> file;
    std::vector<std::uint8_t> window;                  // the file bytes read last
    std::int64_t window_offset = 0;
    std::int64_t size = 0;
    std::int64_t pos = 0;
    std::size_t current = 0;   // the segment that held the last byte read
};

// The reader over bytes in memory.
void reader_use_bytes(SmfReader& reader, std::vector<std::uint8_t> bytes);
// The reader over a whole input file.
void reader_use_file(SmfReader& reader, std::shared_ptr<const InputFile> file);
// Appends a run to the end of the stream.
void reader_append(SmfReader& reader, SmfSegment segment);
// The whole stream as one buffer (for tests and tools).
std::vector<std::uint8_t> reader_contents(SmfReader& reader);
// The next `count` bytes as one run, when they lie within one (the position
// then moves past them); false otherwise, and the position stays.
bool take_run(SmfReader& reader, std::int32_t count, SmfSegment& run);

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
