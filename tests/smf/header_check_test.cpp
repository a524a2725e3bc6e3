/*
 * Covers what happens to a song's header before its tracks are converted: it is accepted, refused
 * or, for format 0, split into a format 1 image first. Good headers go straight to
 * read_smf_header, which returns the division and leaves the reader just after it; bad ones run
 * through the whole conversion. Console text is compared in full, which also fixes the order of
 * messages.
 */
#include "smf/header_check.h"

#include "engine/convert_memory.h"
#include "smf/track_search.h"
#include "smf_test_helpers.h"

namespace {
class HeaderCheck : public ConsoleTest {
protected:
    // Runs the conversion of the bytes, which must fail; what the console got.
    std::string conversion_failure(const Bytes& file)
    {
        EXPECT_TRUE(ends_fatally([&] { convert_smf_bytes(empty_configuration(), ConversionSettings{}, file); }));
        return console;
    }
};

TrackBuilder end_only()
{
    TrackBuilder t;
    t.end();
    return t;
}

// The count in the header is set apart from the number of chunks written, so a file can claim more
// or fewer tracks than it has.
Bytes format1_file(int tracks_field, int division, int track_chunks)
{
    Bytes file = header_chunk(1, tracks_field, division);
    for (int i = 0; i < track_chunks; ++i)
        file = concat({file, track_chunk(end_only())});
    return file;
}

TEST_F(HeaderCheck, AcceptedHeadersLeaveThePositionAfterTheDivision)
{
    struct Case {
        const char* what;
        Bytes file;
        std::int32_t division;
        std::int64_t position;
    };
    // Position 14 is 4 bytes of MThd, 4 of length and 6 of header data. The 128 filler bytes are
    // all the letter M, so the search meets false starts right up to the real MThd and ends at 128
    // + 14 = 142.
    const Case cases[] = {
        {"plain", format1_file(1, 480, 1), 480, 14},
        {"128 bytes before MThd", concat({Bytes(128, 0x4D), format1_file(1, 480, 1)}), 480, 142},
        {"track count 0", format1_file(0, 96, 1), 96, 14},
        {"track count 0x00FF", format1_file(0x00FF, 96, 1), 96, 14},
        {"division 1", format1_file(1, 1, 1), 1, 14},
        {"division 0x7FFF", format1_file(1, 0x7FFF, 1), 32767, 14},
    };
    for (const Case& c : cases) {
        SmfReader reader = reader_over(c.file);
        const SmfHeader header = read_smf_header(reader);
        EXPECT_EQ(header.division, c.division) << c.what;
        EXPECT_EQ(reader.pos, c.position) << c.what;
    }
    EXPECT_EQ(console, "");
}

TEST_F(HeaderCheck, RefusedHeadersPrintTheirMessage)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // The fields are high * 256 + low, so two missing bytes give -256 - 1 = -257, and a missing
    // low byte after 00 gives -1. The division is signed: E7 28 is 59176 - 65536 = -6360.
    const Case cases[] = {
        {"no MThd", concat({ascii("MThx"), track_chunk(end_only())}), "Gee... It's not SMF!\n"},
        {"header length 8", concat({ascii("MThd"), from_hex("00 00 00 08 00 01 00 01 01 E0 00 00"),
                                    track_chunk(end_only())}),
         "ERROR! abnormal block length\n"},
        {"format 2", concat({header_chunk(2, 1, 480), track_chunk(end_only())}),
         "ERROR! This format is not supported. (2)\n"},
        {"format 0x0101", concat({header_chunk(0x0101, 1, 480), track_chunk(end_only())}),
         "ERROR! This format is not supported. (257)\n"},
        {"track count 0x0100", format1_file(0x0100, 480, 1), "ERROR! too many tracks.\n"},
        {"division E7 28", format1_file(1, 0xE728, 1), "ERROR! This time base is not supported. (-6360)\n"},
        {"division 0", format1_file(1, 0, 1), "ERROR! This time base is not supported. (0)\n"},
        {"division 80 00", format1_file(1, 0x8000, 1), "ERROR! This time base is not supported. (-32768)\n"},
        // A header cut short: the missing bytes count as -1.
        {"cut in the length", from_hex("4D 54 68 64 00 00 00"), "ERROR! abnormal block length\n"},
        {"cut before the format", from_hex("4D 54 68 64 00 00 00 06"),
         "ERROR! This format is not supported. (-257)\n"},
        {"cut in the format", from_hex("4D 54 68 64 00 00 00 06 00"), "ERROR! This format is not supported. (-1)\n"},
        {"cut before the track count", from_hex("4D 54 68 64 00 00 00 06 00 01"), "ERROR! too many tracks.\n"},
        {"cut before the division", from_hex("4D 54 68 64 00 00 00 06 00 01 00 01"),
         "ERROR! This time base is not supported. (-257)\n"},
        {"cut in the division", from_hex("4D 54 68 64 00 00 00 06 00 01 00 01 00"),
         "ERROR! This time base is not supported. (-1)\n"},
    };
    for (const Case& c : cases) {
        console.clear();
        EXPECT_EQ(conversion_failure(c.file), c.message) << c.what;
    }
}

TEST_F(HeaderCheck, FormatOneReachesItsTracksWhateverTheCountSays)
{
    convert_smf_bytes(empty_configuration(), ConversionSettings{}, format1_file(0, 480, 2));
    // Each bracketed 4 equals the length of an end_only track.
    EXPECT_EQ(console, "trk  1 [    4] \ntrk  2 [    4] \n\n0 Channels in FM File\n");
}

TEST_F(HeaderCheck, FormatZeroIsAnnouncedAtOnceThenSplitBetweenTwoFlushes)
{
    TrackBuilder t;
    t.tempo(0, 500000).event(0, {0x90, 0x3C, 0x64}).event(480, {0x80, 0x3C, 0x40}).end();
    append_message("pending\n");   // left in the log by an earlier step
    SmfReader reader = reader_over(smf_file(0, 480, {t}));
    const SmfHeader header = read_smf_header(reader);
    // The announcement overtakes the text already waiting in the log. The first flush then brings
    // out that text and the conversion notice, the second the success line.
    EXPECT_EQ(console, "This is FORMAT 0 file.\npending\nNow converting to FORMAT 1.\nFORMAT 0 -> 1 convert OK.\n");
    EXPECT_EQ(pending_messages(), "");
    // The reader now runs over the split image, just after its division.
    const Bytes image = reader_contents(reader);
    EXPECT_EQ(to_hex(Bytes(image.begin(), image.begin() + 14)),
              "4D 54 68 64 00 00 00 06 00 01 00 02 01 E0");
    EXPECT_EQ(reader.pos, 14);
    EXPECT_EQ(header.division, 480);
    // 11 is the chunk's length, 7 bytes of tempo event and 4 of end of track; the input's single
    // track is longer.
    EXPECT_EQ(find_next_track(reader), std::optional<std::int32_t>(11));   // the conductor track
}

TEST_F(HeaderCheck, FormatZeroFailureComesAfterTheAnnouncement)
{
    // Both bytes of the track count are missing, hence -257. The conversion notice is already out
    // because the log is flushed before the split runs.
    EXPECT_EQ(conversion_failure(from_hex("4D 54 68 64 00 00 00 06 00 00")),
              "This is FORMAT 0 file.\nNow converting to FORMAT 1.\nToo many tracks. -257 \n");
}
}
