#include "smf/track_search.h"

#include "smf_test_helpers.h"

namespace {
using FindNextTrack = ConsoleTest;

// "MTrk" with the given length field, then the track's bytes.
Bytes chunk_with_length(const char* length_hex, const TrackBuilder& track)
{
    return concat({ascii("MTrk"), from_hex(length_hex), track.bytes});
}

TEST_F(FindNextTrack, CountsTracksPastUnknownChunksAndEndsWithMinusOne)
{
    TrackBuilder first;
    first.event(0x40, {0x90, 0x3C, 0x64}).end();
    TrackBuilder second;
    second.event(192, {0xC0, 0x05}).end();
    Bytes unknown = concat({ascii("XFIL"), from_hex("00 00 00 14"), Bytes(20, 0x55)});
    auto cv = conversion_over(concat({header_chunk(1, 2, 480), track_chunk(first), unknown,
                                      track_chunk(second), ascii("trailing garbage")}));
    seek_to(cv->reader, 14);

    ASSERT_EQ(find_next_track(*cv), 0);
    EXPECT_EQ(cv->state.track_number, 1);
    EXPECT_EQ(cv->state.current_time, 0x40);
    EXPECT_EQ(read_byte(cv->reader), 0x90);   // on the first status byte

    ASSERT_EQ(find_next_track(*cv), 0);
    EXPECT_EQ(cv->state.track_number, 2);
    EXPECT_EQ(cv->state.current_time, 192);
    EXPECT_EQ(read_byte(cv->reader), 0xC0);

    EXPECT_EQ(find_next_track(*cv), -1);
    EXPECT_EQ(find_next_track(*cv), -1);
    EXPECT_EQ(cv->state.track_number, 2);
    EXPECT_EQ(pending_messages(), "trk  1 [    8] trk  2 [    8] ");
}

TEST_F(FindNextTrack, ProgressLineShowsTheLowThreeBytesOfTheLength)
{
    struct Case {
        const char* length;
        const char* line;
    };
    const Case cases[] = {
        {"00 00 01 00", "trk  1 [  256] "},
        {"01 00 01 00", "trk  1 [  256] "},   // the top byte is not shown
        {"00 00 00 00", "trk  1 [    0] "},
        {"00 01 E2 40", "trk  1 [123456] "},
        {"FF FF FF FF", "trk  1 [16777215] "},
    };
    TrackBuilder track;
    track.end();
    for (const Case& c : cases) {
        discard_message_log();
        auto cv = conversion_over(chunk_with_length(c.length, track));
        ASSERT_EQ(find_next_track(*cv), 0) << c.length;
        EXPECT_EQ(pending_messages(), c.line) << c.length;
    }
}

TEST_F(FindNextTrack, TrackNumbersFromTenTakeBothColumns)
{
    TrackBuilder track;
    track.end();
    Bytes file;
    for (int i = 0; i < 10; ++i)
        file = concat({file, track_chunk(track)});
    auto cv = conversion_over(file);
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(find_next_track(*cv), 0);
    discard_message_log();
    ASSERT_EQ(find_next_track(*cv), 0);
    EXPECT_EQ(pending_messages(), "trk 10 [    4] ");
}

TEST_F(FindNextTrack, TagInsideOtherDataIsTakenAsAChunk)
{
    // The scan is never guided by chunk lengths: "MTrk" inside the data of
    // an unknown chunk starts a track.
    Bytes unknown = concat({ascii("XFIL"), from_hex("00 00 00 0A"), ascii("MTrk"), from_hex("00 00 00 02 00 90")});
    auto cv = conversion_over(unknown);
    ASSERT_EQ(find_next_track(*cv), 0);
    EXPECT_EQ(pending_messages(), "trk  1 [    2] ");
    EXPECT_EQ(read_byte(cv->reader), 0x90);
}

TEST_F(FindNextTrack, CutShortChunkStillCounts)
{
    // The length and the first delta run into the end of the data as -1.
    auto cv = conversion_over(concat({ascii("MTrk"), from_hex("00 00")}));
    ASSERT_EQ(find_next_track(*cv), 0);
    EXPECT_EQ(pending_messages(), "trk  1 [ -257] ");
    EXPECT_EQ(cv->state.current_time, -1);
}
}
