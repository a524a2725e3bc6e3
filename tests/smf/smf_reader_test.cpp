#include <gtest/gtest.h>

#include "smf/smf_reader.h"
#include "support/smf_builder.h"

namespace {
SmfReader reader_over(const std::string& hex)
{
    SmfReader r;
    reader_use_bytes(r, from_hex(hex));
    return r;
}

struct QuantityCase {
    const char* bytes;
    std::int32_t value;
    std::int64_t position_after;
};

TEST(ReadVlq, QuantityTable)
{
    const QuantityCase cases[] = {
        {"00", 0, 1},
        {"7F", 127, 1},
        {"81 40", 192, 2},
        {"FF 7F", 16383, 2},
        {"81 80 00", 16384, 3},
        {"81 80 80 00", 2097152, 4},
        // The fourth byte is added whole, its top bit included.
        {"81 80 80 80", 2097280, 4},
        {"FF FF FF FF", 268435583, 4},
        // No fifth byte is read, whatever the fourth says.
        {"80 80 80 81 05", 129, 4},
        // The end of the data enters the sum as -1.
        {"", -1, 0},
        {"81", 127, 1},
        {"80", -1, 1},
        {"81 80", 16383, 2},
        {"81 80 80", 2097151, 3},
    };
    for (const QuantityCase& c : cases) {
        SmfReader r = reader_over(c.bytes);
        EXPECT_EQ(read_vlq(r), c.value) << c.bytes;
        EXPECT_EQ(r.pos, c.position_after) << c.bytes;
    }
}

TEST(SmfReader, ByteReadsAndMovesAtAndPastTheEnd)
{
    SmfReader r = reader_over("00 FF 80");
    EXPECT_EQ(read_byte(r), 0x00);
    EXPECT_EQ(read_byte(r), 0xFF);   // 255, never taken for the end
    EXPECT_EQ(read_byte(r), 0x80);
    // The end reads as -1 and does not move the position, so a step back
    // lands on the last byte.
    EXPECT_EQ(read_byte(r), -1);
    EXPECT_EQ(read_byte(r), -1);
    unread_byte(r);
    EXPECT_EQ(read_byte(r), 0x80);

    seek_to(r, 1);
    EXPECT_EQ(read_byte(r), 0xFF);
    unread_byte(r);
    unread_byte(r);
    EXPECT_EQ(read_byte(r), 0x00);

    skip_bytes(r, 1);
    EXPECT_EQ(read_byte(r), 0x80);

    // Moves past the end are allowed; everything there reads as -1.
    skip_bytes(r, 10);
    EXPECT_EQ(read_byte(r), -1);
    seek_to(r, 7);
    EXPECT_EQ(read_byte(r), -1);
    unread_byte(r);
    EXPECT_EQ(r.pos, 6);
    seek_to(r, 3);
    unread_byte(r);
    EXPECT_EQ(read_byte(r), 0x80);
    skip_bytes(r, -3);
    EXPECT_EQ(read_byte(r), 0x00);
}

TEST(SearchChunk, FindsTheTagAtAnyOffset)
{
    // Garbage, a partial tag and a false start before the real one.
    SmfReader r;
    reader_use_bytes(r, concat({ascii("xyMTMThMMThd"), from_hex("00 00")}));
    EXPECT_TRUE(search_chunk(r, "MThd"));
    EXPECT_EQ(r.pos, 12);
    EXPECT_EQ(read_byte(r), 0x00);

    // The scan goes on from the current position.
    SmfReader two;
    reader_use_bytes(two, ascii("MTrkabMTrk"));
    EXPECT_TRUE(search_chunk(two, "MTrk"));
    EXPECT_EQ(two.pos, 4);
    EXPECT_TRUE(search_chunk(two, "MTrk"));
    EXPECT_EQ(two.pos, 10);
    EXPECT_FALSE(search_chunk(two, "MTrk"));
}

TEST(SearchChunk, FailsWhenTheDataEndsFirst)
{
    for (const char* text : {"", "MT", "MTh", "MTr", "xxxxMThx", "MTRK"}) {
        SmfReader r;
        reader_use_bytes(r, ascii(text));
        EXPECT_FALSE(search_chunk(r, "MTrk")) << text;
    }
}
}
