/*
 * Runs write_header on an empty OutputWriter, compares the result with empty_header() byte by
 * byte, and checks the positions the call left in the layout.
 */
#include <gtest/gtest.h>

#include "output/file_layout.h"
#include "support/fm_channels.h"

namespace {
TEST(FileHeader, WritesTheFixedBytesAndRecordsTheTablePositions)
{
    OutputWriter out;
    OutputLayout layout;
    write_header(out, layout);

    const Bytes expected = empty_header();
    ASSERT_EQ(out.bytes.size(), 2063u);
    int differences = 0;
    // Stops after ten differing bytes, so one shifted table does not bury the log.
    for (std::size_t i = 0; i < expected.size() && differences < 10; ++i)
        if (out.bytes[i] != expected[i]) {
            ADD_FAILURE() << "offset " << i << ": " << to_hex({out.bytes[i]}) << ", expected " << to_hex({expected[i]});
            ++differences;
        }
    EXPECT_EQ(output_tell(out), 2063u);
    EXPECT_EQ(layout.pcm_count_pos, 9);
    EXPECT_EQ(layout.channel_table_pos, 16);
    EXPECT_EQ(layout.pcm_pointer_pos, 272);
    EXPECT_EQ(layout.pcm_entry_pos, 528);
    EXPECT_EQ(layout.title_pos, 1808);
}
}
