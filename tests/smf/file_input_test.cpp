// The input read from its file through a window, and a format 0 split whose
// image refers to long event data where it stands in the file: both must read
// exactly as the same bytes held in memory.
#include <gtest/gtest.h>

#include "driver/input_source.h"
#include "platform/platform.h"
#include "smf/format0_split.h"
#include "smf/smf_reader.h"
#include "smf_test_helpers.h"
#include "support/run_program.h"

#include <unistd.h>

namespace {
// A format 0 song whose SysEx and text events are far longer than the read
// window, with notes between them.
Bytes long_event_song()
{
    TrackBuilder t;
    t.tempo(0, 500000);
    for (int i = 0; i < 4; ++i) {
        t.event(0, {0x90, 0x3C + i, 0x64});
        t.sysex(0, Bytes(150000 + 1000 * i, static_cast<std::uint8_t>(0x10 + i)));
        t.meta(0, 0x01, Bytes(70000, static_cast<std::uint8_t>('a' + i)));
        t.event(96, {0x80, 0x3C + i, 0x40});
    }
    t.end();
    return smf_file(0, 96, {t});
}

SmfReader reader_over_file(const TempDir& dir, const std::string& name)
{
    std::shared_ptr<const InputFile> file = open_input_file(dir.file(name));
    EXPECT_TRUE(file);
    SmfReader reader;
    reader_use_file(reader, file);
    return reader;
}

class FileSplit : public ConsoleTest {};
}

TEST(FileInput, ReadsLikeTheBytesInMemoryAcrossWindowsSkipsAndSteps)
{
    TempDir dir;
    const Bytes song = long_event_song();
    dir.write("song.mid", song);
    SmfReader from_file = reader_over_file(dir, "song.mid");
    SmfReader in_memory;
    reader_use_bytes(in_memory, song);
    EXPECT_EQ(reader_contents(from_file), song);
    // The same walk over both: reads, long skips past the window, a step
    // back across a window edge, a seek past the end.
    const std::int32_t skips[] = {3, 70000, -1, 65535, 200000, 1, -2, 5};
    for (std::int32_t skip : skips) {
        skip_bytes(from_file, skip);
        skip_bytes(in_memory, skip);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(read_byte(from_file), read_byte(in_memory)) << "after a skip of " << skip;
        unread_byte(from_file);
        unread_byte(in_memory);
        ASSERT_EQ(read_vlq(from_file), read_vlq(in_memory));
    }
    seek_to(from_file, static_cast<std::int32_t>(song.size()) + 10);
    EXPECT_EQ(read_byte(from_file), -1);
    unread_byte(from_file);
    EXPECT_EQ(read_byte(from_file), -1);
}

class FileInputError : public ConsoleTest {};

// A file that gives fewer bytes than it had when it was opened (cut short
// while being converted, or a failing read) is a read error, never the end
// of the song.
TEST_F(FileInputError, AFileCutShortIsUnreadableNotTheEndOfTheSong)
{
    TempDir dir;
    dir.write("song.mid", long_event_song());
    SmfReader reader = reader_over_file(dir, "song.mid");
    EXPECT_NE(read_byte(reader), -1);
    ASSERT_EQ(truncate(dir.file("song.mid").c_str(), 1000), 0);
    skip_bytes(reader, 70000);
    EXPECT_TRUE(ends_fatally([&] { read_byte(reader); }));
    EXPECT_EQ(console, "ERROR! Unable to read " + dir.file("song.mid") + "\n");
}

TEST_F(FileSplit, GivesTheSameImageAsTheSplitInMemory)
{
    TempDir dir;
    const Bytes song = long_event_song();
    dir.write("song.mid", song);
    SmfReader from_file = reader_over_file(dir, "song.mid");
    SmfReader in_memory;
    reader_use_bytes(in_memory, song);
    split_format0(from_file);
    split_format0(in_memory);
    const Bytes image = reader_contents(in_memory);
    EXPECT_EQ(reader_contents(from_file), image);
    // Conductor, other events and channel 1: the long data went to target 2.
    EXPECT_EQ(to_hex(Bytes(image.begin(), image.begin() + 14)), "4D 54 68 64 00 00 00 06 00 01 00 03 00 60");
    EXPECT_GT(image.size(), song.size() - 100);
}
