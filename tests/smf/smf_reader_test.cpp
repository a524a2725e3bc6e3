#include <utility>
#include <vector>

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

namespace {
// A stream of runs in memory and runs of one source, whose window is small
// and read for one run while another run of the same source follows: every
// byte must read as the stream holds it, in any order, and in a copy.
TEST(SmfReader, RunsOfMemoryAndOfASourceReadAsOneStream)
{
    std::vector<std::uint8_t> source_bytes(300);
    for (std::size_t i = 0; i < source_bytes.size(); ++i)
        source_bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::vector<std::uint8_t> memory = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};

    SmfReader r;
    r.window_size = 16;
    r.sources.push_back([&source_bytes](std::int64_t offset, std::uint8_t* buffer, std::size_t size) {
        std::size_t count = 0;
        for (; count < size && offset + static_cast<std::int64_t>(count) < 300; ++count)
            buffer[count] = source_bytes[static_cast<std::size_t>(offset) + count];
        return count;
    });
    // Source bytes 40..45, 42..61 (inside the window read for the first
    // run), memory, 30..49, 200..299.
    const std::pair<int, int> source_runs[] = {{40, 6}, {42, 20}, {-1, 5}, {30, 20}, {200, 100}};
    std::vector<int> expected;
    for (const auto& [offset, size] : source_runs) {
        if (offset < 0) {
            reader_append(r, {memory.data(), 0, memory.size(), 0});
            expected.insert(expected.end(), memory.begin(), memory.end());
            continue;
        }
        reader_append(r, {nullptr, offset, static_cast<std::size_t>(size), 0});
        for (int i = offset; i < offset + size; ++i)
            expected.push_back(source_bytes[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(r.size, static_cast<std::int64_t>(expected.size()));

    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(read_byte(r), expected[i]) << "forward at " << i;
    EXPECT_EQ(read_byte(r), -1);
    for (std::size_t i = expected.size(); i-- > 0;) {
        seek_to(r, static_cast<std::int32_t>(i));
        ASSERT_EQ(read_byte(r), expected[i]) << "backward at " << i;
    }
    // A step back right after each byte: the span of one run never serves
    // the run before it.
    for (std::size_t i = 1; i < expected.size(); ++i) {
        seek_to(r, static_cast<std::int32_t>(i));
        ASSERT_EQ(read_byte(r), expected[i]) << "at " << i;
        skip_bytes(r, -2);
        ASSERT_EQ(read_byte(r), expected[i - 1]) << "step back to " << i - 1;
    }
    seek_to(r, 33);
    SmfReader copy = r;
    for (std::size_t i = 33; i < expected.size(); ++i)
        ASSERT_EQ(read_byte(copy), expected[i]) << "copy at " << i;
}
}
