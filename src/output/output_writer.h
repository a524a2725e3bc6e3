// The one writer of the output file image: an in-memory file with a
// position, seek and write. Writing past the end fills the gap with 0x00.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct OutputWriter {
    std::vector<std::uint8_t> bytes;
    std::uint32_t pos = 0;
};

void output_seek(OutputWriter& out, std::uint32_t pos);
std::uint32_t output_tell(const OutputWriter& out);
void output_write_byte(OutputWriter& out, std::uint8_t byte);
void output_write_bytes(OutputWriter& out, const std::uint8_t* data, std::size_t size);
// Little-endian, low byte first.
void output_write_u16(OutputWriter& out, std::uint16_t value);
// `count` bytes of `value`.
void output_write_fill(OutputWriter& out, std::size_t count, std::uint8_t value);
// Room for an image of `size` bytes, so that writing up to there moves no
// bytes already written. The room grows at least twofold, so that an image
// written in many parts moves only a few times.
void output_reserve(OutputWriter& out, std::size_t size);
