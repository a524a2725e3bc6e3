// The output image as a file: writes at, inside and past its end.
#include <gtest/gtest.h>

#include "output/output_writer.h"
#include "support/fm_channels.h"

namespace {
void write(OutputWriter& out, const Bytes& bytes)
{
    output_write_bytes(out, bytes.data(), bytes.size());
}

TEST(OutputWriter, WritesAtInsideAndPastTheEnd)
{
    OutputWriter out;
    write(out, {0x01, 0x02});
    output_seek(out, 5);   // past the end: the gap reads 0x00
    write(out, {0x03});
    EXPECT_EQ(to_hex(out.bytes), "01 02 00 00 00 03");
    output_seek(out, 4);   // inside, running past the end
    write(out, {0x04, 0x05, 0x06});
    EXPECT_EQ(to_hex(out.bytes), "01 02 00 00 04 05 06");
    EXPECT_EQ(output_tell(out), 7u);
    output_seek(out, 1);   // inside, ending inside
    output_write_u16(out, 0x0807);
    EXPECT_EQ(to_hex(out.bytes), "01 07 08 00 04 05 06");
    output_seek(out, 7);
    write(out, {});
    EXPECT_EQ(out.bytes.size(), 7u);
}

TEST(OutputWriter, FillsAtInsideAndPastTheEnd)
{
    OutputWriter out;
    output_write_fill(out, 3, 0xFF);
    output_seek(out, 1);
    output_write_fill(out, 4, 0xAA);   // inside, running past the end
    output_seek(out, 7);
    output_write_fill(out, 2, 0xBB);   // past the end: the gap reads 0x00
    EXPECT_EQ(to_hex(out.bytes), "FF AA AA AA AA 00 00 BB BB");
    EXPECT_EQ(output_tell(out), 9u);
}

TEST(OutputWriter, RoomKeepsTheBytesAndTheSize)
{
    OutputWriter out;
    write(out, {0x01, 0x02, 0x03});
    output_reserve(out, 4096);
    EXPECT_GE(out.bytes.capacity(), 4096u);
    const std::uint8_t* storage = out.bytes.data();
    output_seek(out, 4000);
    write(out, {0x04});
    EXPECT_EQ(out.bytes.data(), storage);   // written within the room: nothing moved
    EXPECT_EQ(out.bytes.size(), 4001u);
    EXPECT_EQ(to_hex(Bytes(out.bytes.begin(), out.bytes.begin() + 4)), "01 02 03 00");
    EXPECT_EQ(out.bytes[4000], 0x04);
}
}
