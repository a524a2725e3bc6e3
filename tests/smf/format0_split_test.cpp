/*
 * Feeds format 0 songs to split_format0 and compares the format 1 image that takes the place of
 * the reader's input. The expected bytes show the routing: tempo, time signature, SMPTE offset and
 * the first track name go to a conductor track, other meta events and system exclusive data to a
 * second track, and channel events to a track per channel. A target without events gets no chunk,
 * and a written chunk closes with its own end of track at delta 0. Bad input must end the run with
 * a fixed message. The last test compares scattered reads of the image with the same bytes in
 * memory.
 */
#include "smf/format0_split.h"

#include "smf_test_helpers.h"

namespace {
class SplitFormat0 : public ConsoleTest {
protected:
    // The reader's bytes after the split: the format 1 image, read from 0.
    Bytes split_image(const Bytes& file)
    {
        SmfReader reader;
        reader_use_bytes(reader, file);
        reader.pos = 0;
        split_format0(reader);
        EXPECT_EQ(reader.pos, 0);
        return reader_contents(reader);
    }

    // Returns the whole console text, not just what this run added, so a caller with several cases
    // must clear the console before each one.
    std::string split_failure(const Bytes& file)
    {
        SmfReader reader;
        reader_use_bytes(reader, file);
        EXPECT_TRUE(ends_fatally([&] { split_format0(reader); }));
        return console;
    }
};

Bytes format0(const TrackBuilder& track, int division = 480)
{
    return smf_file(0, division, {track});
}

TEST_F(SplitFormat0, TempoAndTwoChannelsGiveThreeTracks)
{
    // Two notes on channels 1 and 10, and the end of track 480 ticks after
    // the last note offs, then bytes that are never read.
    TrackBuilder t;
    t.tempo(0, 500000)
        .event(0, {0x90, 0x3C, 0x64})
        .event(0, {0x99, 0x24, 0x64})
        .event(480, {0x80, 0x3C, 0x40})
        .event(0, {0x89, 0x24, 0x40})
        .end(480);
    Bytes file = concat({format0(t), ascii("trailing")});
    // 480 is 3 * 128 + 96, hence the delta 83 60. The 480 ticks before the input's end of track
    // leave no trace. Chunk length 0D is 4 bytes of note on, 5 of note off and 4 of end of track.
    EXPECT_EQ(to_hex(split_image(file)),
              to_hex(from_hex("4D 54 68 64 00 00 00 06 00 01 00 03 01 E0"
                              " 4D 54 72 6B 00 00 00 0B  00 FF 51 03 07 A1 20  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 0D  00 90 3C 64  83 60 80 3C 40  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 0D  00 99 24 64  83 60 89 24 40  00 FF 2F 00")));
}

TEST_F(SplitFormat0, EachTargetCarriesTheTimeSinceItsOwnLastEvent)
{
    // Times 0 (channel 1), 96 (channel 2), 192 (channel 1); the second delta
    // comes in a longer form than needed and is written shortest.
    TrackBuilder t;
    t.event(0, {0x90, 0x3C, 0x64}).raw({0x80, 0x60, 0x91, 0x3E, 0x64}).event(96, {0x90, 0x40, 0x64}).end();
    // Channel 1 has waited 96 + 96 = 192 ticks, which is 128 + 64 and so 81 40. Its second 90 is
    // left out because the track's running status already holds it.
    EXPECT_EQ(to_hex(split_image(format0(t))),
              to_hex(from_hex("4D 54 68 64 00 00 00 06 00 01 00 02 01 E0"
                              " 4D 54 72 6B 00 00 00 0C  00 90 3C 64  81 40 40 64  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 08  60 91 3E 64  00 FF 2F 00")));
}

TEST_F(SplitFormat0, RunningStatusIsKeptPerTarget)
{
    TrackBuilder t;
    t.event(0, {0x90, 0x3C, 0x64})
        .event(10, {0x3E, 0x64})          // running status in the input
        .event(0, {0x91, 0x3C, 0x64})     // channel 2 in between
        .event(10, {0x90, 0x40, 0x64})    // target 3 still runs on 90
        .event(10, {0x80, 0x3C, 0x40})
        .event(10, {0x90, 0x3C, 0x64})
        .event(10, {0x3C, 0x00})
        .end();
    // The input has to repeat 90 before 40 64 because channel 2 came between, but the image leaves
    // it out. The 80 and the 90 after it are both written, since the status changes each time.
    EXPECT_EQ(to_hex(split_image(format0(t))),
              to_hex(from_hex("4D 54 68 64 00 00 00 06 00 01 00 02 01 E0"
                              " 4D 54 72 6B 00 00 00 19  00 90 3C 64  0A 3E 64  0A 40 64  0A 80 3C 40"
                              "  0A 90 3C 64  0A 3C 00  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 08  0A 91 3C 64  00 FF 2F 00")));
}

// Taking two data bytes for C2 or D3 would swallow the next event's delta and put the rest of the
// track out of step.
TEST_F(SplitFormat0, ProgramChangeAndChannelPressureCarryOneDataByte)
{
    TrackBuilder t;
    t.event(0, {0xC2, 0x05})
        .event(10, {0x06})
        .event(0, {0xD3, 0x40})
        .event(0, {0xE4, 0x00, 0x40})
        .event(0, {0xA5, 0x3C, 0x10})
        .event(0, {0xB6, 0x07, 0x64})
        .end();
    EXPECT_EQ(to_hex(split_image(format0(t))),
              to_hex(from_hex("4D 54 68 64 00 00 00 06 00 01 00 05 01 E0"
                              " 4D 54 72 6B 00 00 00 09  00 C2 05  0A 06  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 07  0A D3 40  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 08  0A E4 00 40  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 08  0A A5 3C 10  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 08  0A B6 07 64  00 FF 2F 00")));
}

TEST_F(SplitFormat0, MissingStatusMeansNoteOnChannel1AndRunsAcrossAMetaEvent)
{
    TrackBuilder t;
    t.event(0, {0x3C, 0x64}).meta_text(10, 0x01, "A").event(10, {0x3E, 0x64}).end();
    // The second note's delta is 10 + 10 = 20, hex 14, because the text event's time passed on
    // channel 1 too. The assumed 90 is written out once and then runs on.
    EXPECT_EQ(to_hex(split_image(format0(t))),
              to_hex(from_hex("4D 54 68 64 00 00 00 06 00 01 00 02 01 E0"
                              " 4D 54 72 6B 00 00 00 09  0A FF 01 01 41  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 0B  00 90 3C 64  14 3E 64  00 FF 2F 00")));
}

TEST_F(SplitFormat0, OnlyTheFirstNameGoesToTheConductorTrack)
{
    TrackBuilder t;
    t.meta_text(0, 0x03, "AB")
        .meta_text(10, 0x03, "CD")                  // dropped, its time still counts
        .meta_text(5, 0x01, "x")
        .meta(0, 0x7F, {0x01, 0x02})
        .meta_text(0, 0x03, "E")                    // dropped
        .meta(5, 0x58, {0x04, 0x02, 0x18, 0x08})
        .meta(0, 0x54, {0x60, 0x00, 0x00, 0x00, 0x00})
        .end();
    // The text x lands at 10 + 5 = 15 ticks, 0F, although the name that took the first 10 is gone.
    // The time signature lands at 20, and the conductor track's last event was at 0, so its delta
    // is 14.
    EXPECT_EQ(to_hex(split_image(format0(t))),
              to_hex(from_hex("4D 54 68 64 00 00 00 06 00 01 00 02 01 E0"
                              " 4D 54 72 6B 00 00 00 1B  00 FF 03 02 41 42  14 FF 58 04 04 02 18 08"
                              "  00 FF 54 05 60 00 00 00 00  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 0F  0F FF 01 01 78  00 FF 7F 02 01 02  00 FF 2F 00")));
}

TEST_F(SplitFormat0, SystemExclusiveIsCopiedWhole)
{
    Bytes data;
    for (int i = 0; i < 200; ++i)
        data.push_back(static_cast<std::uint8_t>(i & 0x7F));
    TrackBuilder t;
    t.sysex(0, data).event(5, {0xF7, 0x02, 0x01, 0x02}).event(16, {0x90, 0x3C, 0x64}).end();
    // Chunk length D5 is 213: 4 bytes up to the data, 200 of data, 5 for the F7 event and 4 for
    // the end. The data length 200 is 128 + 72, written 81 48.
    Bytes expected = concat({from_hex("4D 54 68 64 00 00 00 06 00 01 00 02 01 E0"
                                      " 4D 54 72 6B 00 00 00 D5  00 F0 81 48"),
                             data,
                             from_hex("05 F7 02 01 02  00 FF 2F 00"
                                      " 4D 54 72 6B 00 00 00 08  15 90 3C 64  00 FF 2F 00")});
    EXPECT_EQ(to_hex(split_image(format0(t))), to_hex(expected));
}

TEST_F(SplitFormat0, LongChunkLengthIsWrittenInFull)
{
    Bytes data(70000, 0x11);
    TrackBuilder t;
    t.sysex(0, data).end();
    Bytes image = split_image(format0(t));
    ASSERT_EQ(image.size(), 14u + 8u + 70009u);
    // The slice starts at the track count. Chunk length 00 01 11 79 is 70009, that is 5 + 70000 +
    // 4, which 16 bits could not hold. The data length 84 A2 70 is 4 * 16384 + 34 * 128 + 112.
    EXPECT_EQ(to_hex(Bytes(image.begin() + 10, image.begin() + 27)),
              "00 01 01 E0 4D 54 72 6B 00 01 11 79 00 F0 84 A2 70");
    EXPECT_EQ(Bytes(image.begin() + 27, image.end() - 4), data);
}

TEST_F(SplitFormat0, LongestDeltaFitsFourBytes)
{
    // 2^28 - 1 ticks between two events of one target is the longest
    // interval a quantity holds.
    TrackBuilder t;
    t.event(0, {0x90, 0x3C, 0x64})
        .raw({0x80, 0x80, 0x80, 0x05, 0x91, 0x3C, 0x64})   // 5 in four bytes
        .event(0x0FFFFFFF, {0x91, 0x3E, 0x64})
        .end();
    // Channel 2's second note lies 5 + 2^28 - 1 ticks from the start, more than four bytes hold.
    // That is no error, since only the interval within the target is written.
    EXPECT_EQ(to_hex(split_image(format0(t))),
              to_hex(from_hex("4D 54 68 64 00 00 00 06 00 01 00 02 01 E0"
                              " 4D 54 72 6B 00 00 00 08  00 90 3C 64  00 FF 2F 00"
                              " 4D 54 72 6B 00 00 00 0E  05 91 3C 64  FF FF FF 7F 3E 64  00 FF 2F 00")));
}

// The end of track belongs to no target, so its 100 ticks leave nothing to write and the track
// count is 0. The split passes on a division that the header check refuses in a format 1 file.
TEST_F(SplitFormat0, EmptyTrackGivesNoChunkAndTheDivisionIsCopied)
{
    TrackBuilder t;
    t.end(100);
    EXPECT_EQ(to_hex(split_image(format0(t, 0xE728))),
              "4D 54 68 64 00 00 00 06 00 01 00 00 E7 28");
}

TEST_F(SplitFormat0, EveryFailureEndsTheRunWithItsMessage)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    TrackBuilder good;
    good.event(0, {0x90, 0x3C, 0x64}).end();
    // Wraps the bytes as they stand, so a case that needs an end of track must bring its own.
    auto track = [](std::initializer_list<int> bytes) {
        TrackBuilder t;
        t.raw(bytes);
        return format0(t);
    };
    const Bytes good_track = track_chunk(good);
    // The count 257 shows that the high byte is read too. In the last case no single input delta
    // is too long: channel 1 plays at 0, channel 2 at 2^28 - 1 and channel 1 again one tick later,
    // which makes an interval of 2^28 within channel 1.
    const Case cases[] = {
        {"no MThd", concat({ascii("RIFF...."), good_track}), "It's not SMF!\n"},
        {"header length 8", concat({ascii("MThd"), from_hex("00 00 00 08 00 00 00 01 01 E0 00 00"), good_track}),
         "ERROR! abnormal block length\n"},
        {"format 1", concat({header_chunk(1, 1, 480), good_track}), "ERROR! It's not FORMAT 0.\n"},
        {"two tracks", concat({header_chunk(0, 2, 480), good_track, good_track}), "Too many tracks. 2 \n"},
        {"no tracks", concat({header_chunk(0, 0, 480), good_track}), "Too many tracks. 0 \n"},
        {"257 tracks", concat({header_chunk(0, 0x0101, 480), good_track}), "Too many tracks. 257 \n"},
        {"no MTrk", header_chunk(0, 1, 480), "There's no track header.\n"},
        {"no end of track", track({0x00, 0x90, 0x3C, 0x64}), "There's no track_end event.\n"},
        {"end inside note data", track({0x00, 0x90, 0x3C}), "There's no track_end event.\n"},
        {"end inside a running-status run", track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E}),
         "There's no track_end event.\n"},
        {"end inside system exclusive data", track({0x00, 0xF0, 0x05, 0x01, 0x02}), "There's no track_end event.\n"},
        {"end inside meta data", track({0x00, 0xFF, 0x01, 0x05, 0x41}), "There's no track_end event.\n"},
        {"end after FF", track({0x00, 0xFF}), "There's no track_end event.\n"},
        {"end of track length 1", track({0x00, 0xFF, 0x2F, 0x01}), "abnormal code 'FF 2F 1'\n"},
        {"end of track length 1A", track({0x00, 0xFF, 0x2F, 0x1A}), "abnormal code 'FF 2F 1A'\n"},
        {"song position pointer", track({0x00, 0xF2, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00}), "abnormal code 'f2'\n"},
        {"status F1", track({0x00, 0xF1, 0x00, 0x00, 0xFF, 0x2F, 0x00}), "abnormal code 'f1'\n"},
        {"status F8", track({0x00, 0xF8, 0x00, 0xFF, 0x2F, 0x00}), "abnormal code 'f8'\n"},
        {"2^28 ticks within one target",
         track({0x00, 0x90, 0x3C, 0x64, 0xFF, 0xFF, 0xFF, 0x7F, 0x91, 0x3C, 0x64, 0x01, 0x90, 0x3E, 0x64, 0x00, 0xFF,
                0x2F, 0x00}),
         "ERROR! Too long delta time.\n"},
    };
    for (const Case& c : cases) {
        console.clear();
        EXPECT_EQ(split_failure(c.file), c.message) << c.what;
    }
}
}

// The conductor and meta targets are made again from the input whenever they
// are read: far larger than a read window, with short and long events, they
// read as the expected chunks from start to end, and as the same bytes in
// memory for any walk through them, backwards included.
TEST_F(SplitFormat0, TargetsMadeAgainReadLikeTheirBytes)
{
    TrackBuilder input, conductor, meta, channel;
    input.tempo(0, 500000).event(0, {0x90, 0x3C, 0x64});
    conductor.tempo(0, 500000).end();
    channel.event(0, {0x90, 0x3C, 0x64});
    const int events = 30000;
    for (int i = 0; i < events; ++i) {
        const std::string text = "text " + std::to_string(i);
        input.meta_text(1, 0x01, text);
        meta.meta_text(1, 0x01, text);
        // These events are 200 to 490 bytes long, so their lengths take two bytes. They come at
        // delta 0 and leave the count at one tick per text.
        if (i % 1000 == 0) {
            const Bytes data(200 + i / 100, static_cast<std::uint8_t>(i % 0x80));
            input.sysex(0, data);
            meta.sysex(0, data);
        }
    }
    input.event(0, {0x80, 0x3C, 0x40}).end();
    // In the input this note off has delta 0; in its own track it must make up for the 30000 texts
    // of one tick each.
    channel.event(events, {0x80, 0x3C, 0x40}).end();
    meta.end();
    const Bytes expected = smf_file(1, 480, {conductor, meta, channel});
    ASSERT_GT(expected.size(), 4u * 65536);
    EXPECT_TRUE(split_image(format0(input)) == expected);

    SmfReader image, copy;
    reader_use_bytes(image, format0(input));
    split_format0(image);
    reader_use_bytes(copy, expected);
    // The starts jump backwards as well as forwards, and 65530 and 131071 lie just before
    // multiples of 65536. A walk advances about 250000 bytes, so the one from 300000 also runs
    // past the end.
    const std::int32_t starts[] = {20, 70000, 65530, 131071, 300000, 40, 250000, 10};
    for (std::int32_t start : starts) {
        seek_to(image, start);
        seek_to(copy, start);
        for (int i = 0; i < 20000; ++i) {
            ASSERT_EQ(read_byte(image), read_byte(copy)) << "from " << start << " at " << i;
            // Where i divides by both 7 and 11, only the step back is taken.
            if (i % 7 == 0) {
                unread_byte(image);
                unread_byte(copy);
            } else if (i % 11 == 0) {
                skip_bytes(image, i % 300);
                skip_bytes(copy, i % 300);
            }
        }
    }
}
