#include "smf/track_search.h"

#include "engine/convert_memory.h"
#include "smf_test_helpers.h"

namespace {
using FindNextTrack = ConsoleTest;
using Found = std::optional<std::int32_t>;

// "MTrk" with the given length field, then the track's bytes.
Bytes chunk_with_length(const char* length_hex, const TrackBuilder& track)
{
    return concat({ascii("MTrk"), from_hex(length_hex), track.bytes});
}

TEST_F(FindNextTrack, FindsTracksPastUnknownChunksThenNothing)
{
    TrackBuilder first;
    first.event(0x40, {0x90, 0x3C, 0x64}).end();
    TrackBuilder second;
    second.event(192, {0xC0, 0x05}).end();
    Bytes unknown = concat({ascii("XFIL"), from_hex("00 00 00 14"), Bytes(20, 0x55)});
    SmfReader reader = reader_over(concat({header_chunk(1, 2, 480), track_chunk(first), unknown,
                                           track_chunk(second), ascii("trailing garbage")}));
    seek_to(reader, 14);

    EXPECT_EQ(find_next_track(reader), Found(8));
    EXPECT_EQ(read_vlq(reader), 0x40);   // on the first delta time
    EXPECT_EQ(find_next_track(reader), Found(8));
    EXPECT_EQ(read_vlq(reader), 192);
    EXPECT_EQ(read_byte(reader), 0xC0);
    EXPECT_EQ(find_next_track(reader), std::nullopt);
    EXPECT_EQ(find_next_track(reader), std::nullopt);
    EXPECT_EQ(console + pending_messages(), "");
}

TEST_F(FindNextTrack, LengthKeepsTheLowThreeBytes)
{
    struct Case {
        const char* length;
        std::int32_t found;
    };
    const Case cases[] = {
        {"00 00 01 00", 256}, {"01 00 01 00", 256},   // the top byte is not kept
        {"00 00 00 00", 0},   {"00 01 E2 40", 123456}, {"FF FF FF FF", 16777215},
    };
    TrackBuilder track;
    track.end();
    for (const Case& c : cases) {
        SmfReader reader = reader_over(chunk_with_length(c.length, track));
        EXPECT_EQ(find_next_track(reader), Found(c.found)) << c.length;
    }
}

TEST_F(FindNextTrack, TagInsideOtherDataIsTakenAsAChunk)
{
    // The scan is never guided by chunk lengths: "MTrk" inside the data of
    // an unknown chunk starts a track.
    SmfReader reader = reader_over(
        concat({ascii("XFIL"), from_hex("00 00 00 0A"), ascii("MTrk"), from_hex("00 00 00 02 00 90")}));
    EXPECT_EQ(find_next_track(reader), Found(2));
    EXPECT_EQ(read_vlq(reader), 0);
    EXPECT_EQ(read_byte(reader), 0x90);
}

TEST_F(FindNextTrack, CutShortChunkStillCounts)
{
    // The length runs into the end of the data as -1.
    SmfReader reader = reader_over(concat({ascii("MTrk"), from_hex("00 00")}));
    EXPECT_EQ(find_next_track(reader), Found(-257));
    EXPECT_EQ(read_vlq(reader), -1);
}

// The progress line of every track: its number in two columns, its length
// in five.
TEST_F(FindNextTrack, ProgressLinesOfAConversion)
{
    TrackBuilder track;
    track.end();
    Bytes file = header_chunk(1, 11, 480);
    for (int i = 0; i < 10; ++i)
        file = concat({file, track_chunk(track)});
    file = concat({file, chunk_with_length("01 01 E2 40", track)});
    convert_smf_bytes(empty_configuration(), ConversionSettings{}, file);
    std::string expected;
    for (int i = 1; i <= 9; ++i)
        expected += "trk  " + std::to_string(i) + " [    4] \n";
    expected += "trk 10 [    4] \ntrk 11 [123456] \n\n0 Channels in FM File\n";
    EXPECT_EQ(console, expected);
}
}
