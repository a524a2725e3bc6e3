/*
 * Keeps the file image in a vector and writes at a movable position, replacing bytes already there
 * and growing the image past its end. A seek only sets the position; a gap it leaves is filled by
 * the next write, which ends with the position just after its last byte.
 */
#include "output/output_writer.h"

#include <algorithm>
#include <cstring>

void output_seek(OutputWriter& out, std::uint32_t pos)
{
    out.pos = pos;
}

std::uint32_t output_tell(const OutputWriter& out)
{
    return out.pos;
}

void output_write_bytes(OutputWriter& out, const std::uint8_t* data, std::size_t size)
{
    const std::size_t end = static_cast<std::size_t>(out.pos) + size;
    if (out.pos >= out.bytes.size()) {
        // At or past the end: the gap, then the bytes, none of them cleared first.
        out.bytes.resize(out.pos, 0x00);
        out.bytes.insert(out.bytes.end(), data, data + size);
    } else {
        // The write starts inside the image but may run over its end: 4 bytes at 8 in an image of
        // 10 grow it to 12.
        if (end > out.bytes.size())
            out.bytes.resize(end, 0x00);
        // memcpy must not get a null pointer even for size 0, which an empty write may pass.
        if (size > 0)
            std::memcpy(out.bytes.data() + out.pos, data, size);
    }
    out.pos = static_cast<std::uint32_t>(end);
}

void output_write_fill(OutputWriter& out, std::size_t count, std::uint8_t value)
{
    const std::size_t end = static_cast<std::size_t>(out.pos) + count;
    if (out.pos >= out.bytes.size()) {
        out.bytes.resize(out.pos, 0x00);
        out.bytes.resize(end, value);
    } else {
        if (end > out.bytes.size())
            out.bytes.resize(end, 0x00);
        std::fill_n(out.bytes.begin() + out.pos, count, value);
    }
    out.pos = static_cast<std::uint32_t>(end);
}

void output_reserve(OutputWriter& out, std::size_t size)
{
    // With a capacity of 3000, asking for 3100 reserves 6000.
    if (size > out.bytes.capacity())
        out.bytes.reserve(std::max(size, 2 * out.bytes.capacity()));
}

void output_write_byte(OutputWriter& out, std::uint8_t byte)
{
    output_write_bytes(out, &byte, 1);
}

void output_write_u16(OutputWriter& out, std::uint16_t value)
{
    std::uint8_t pair[2] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
    output_write_bytes(out, pair, 2);
}
