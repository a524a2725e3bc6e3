// The byte reader over the input Standard MIDI File, held whole in memory.
// It behaves like a buffered file: the end of the data reads as -1 without
// moving the position, seeks may go past the end, and a step back moves the
// position one byte back from wherever it is.
#pragma once

#include <cstdint>
#include <vector>

struct SmfReader {
    std::vector<std::uint8_t> bytes;
    std::int64_t pos = 0;
};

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
