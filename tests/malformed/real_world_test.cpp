// Broken files made from real songs: each song is converted whole first, and
// the broken copies must give the same console text up to the point where
// they break, then their message, status 1 and no output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "malformed/malformed_support.h"
#include "support/smf_builder.h"

namespace {

// One MTrk chunk of a song, as offsets into the file bytes, so a test can cut or patch a copy at
// an exact place. The offsets stay valid in a copy as long as bytes are overwritten and not
// inserted.
struct TrackChunk {
    std::size_t tag = 0;     // offset of "MTrk"
    std::size_t data = 0;    // offset of the first byte after the length field
    std::size_t end = 0;     // offset just past the chunk, by its length field
    std::uint32_t shown_length = 0;   // what the progress line shows
};

struct Song {
    std::string name;
    Bytes smf;
    std::vector<TrackChunk> tracks;
    ConverterRun whole;   // the conversion of the intact file
};

// Walks the chunks from offset 14, just past the 14-byte MThd header, hopping by each big-endian
// length field. It stops at the first chunk with another tag or when fewer than 8 bytes remain, so
// a file shorter than that gives an empty list.
std::vector<TrackChunk> track_chunks(const Bytes& smf)
{
    std::vector<TrackChunk> chunks;
    std::size_t pos = 14;
    while (pos + 8 <= smf.size() && std::equal(smf.begin() + pos, smf.begin() + pos + 4, "MTrk")) {
        TrackChunk chunk;
        chunk.tag = pos;
        chunk.data = pos + 8;
        const std::uint32_t length = static_cast<std::uint32_t>(smf[pos + 4]) << 24 |
                                     static_cast<std::uint32_t>(smf[pos + 5]) << 16 |
                                     static_cast<std::uint32_t>(smf[pos + 6]) << 8 | smf[pos + 7];
        // The progress line is expected to show only the low 24 bits, so a length of 0x01000010
        // would appear as 16, while `end` uses the full 32 bits.
        chunk.shown_length = length & 0xFFFFFF;
        chunk.end = chunk.data + length;
        chunks.push_back(chunk);
        pos = chunk.end;
    }
    return chunks;
}

// Builds the start of a track's progress line, padded to fixed widths: trk(1, 345) gives "trk  1 [
// 345] ". The tests search for this exact text, so its spacing must match the converter's.
std::string trk(int number, std::uint32_t length)
{
    char text[40];
    std::snprintf(text, sizeof text, "trk %2d [%5ld] ", number, static_cast<long>(length));
    return text;
}

const std::string kNoTrackEnd = "There's no track_end event.\n";

class BrokenRealSongs : public ::testing::Test {
protected:
    // Filled once for the whole suite and shared by its tests, which must only read it and break
    // copies of `smf`.
    static std::vector<Song>* songs;

    static void SetUpTestSuite()
    {
        // Allocated before the early return, so that without a song directory SetUp() finds an
        // empty vector to test and not a null pointer.
        songs = new std::vector<Song>;
        const std::string dir = OSTREL_REAL_WORLD_DIR;
        if (dir.empty() || !std::filesystem::is_directory(dir))
            return;
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".mid")
                paths.push_back(entry.path().string());
        // The order of a directory iteration is unspecified; sorting makes the songs run in the
        // same order each time.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            Song song;
            song.name = std::filesystem::path(path).filename().string();
            song.smf = read_file_bytes(path);
            song.tracks = track_chunks(song.smf);
            song.whole = convert_in_fresh_directory(song.smf);
            songs->push_back(std::move(song));
        }
    }

    static void TearDownTestSuite()
    {
        delete songs;
        songs = nullptr;
    }

    // Runs before each test of the suite and skips it when no song was loaded, as the loops over
    // the songs would otherwise pass without checking anything.
    void SetUp() override
    {
        if (songs->empty())
            GTEST_SKIP() << "no real-world songs (configure with -DOSTREL_REAL_WORLD_DIR)";
    }

    // The console text of the whole file up to the line of track `number`.
    static std::string text_before_track(const Song& song, int number)
    {
        // `number` counts from 1. If the line isn't found, the returned placeholder makes the
        // caller's comparison fail with a readable text, where substr with npos would have
        // returned the whole output.
        const std::string& out = song.whole.result.output;
        const std::size_t line = out.find(trk(number, song.tracks[number - 1].shown_length));
        return line == std::string::npos ? "(no line for track " + std::to_string(number) + ")" : out.substr(0, line);
    }

    // Checks the common outcome of a broken file. These are EXPECTs, so a failure is recorded and
    // the calling test goes on to its next case.
    static void expect_refused(const ConverterRun& run)
    {
        EXPECT_EQ(run.result.status, 1);
        EXPECT_FALSE(run.output_file_left);
        EXPECT_TRUE(run.directory_unchanged) << run.directory_change;
    }
};

std::vector<Song>* BrokenRealSongs::songs = nullptr;

TEST_F(BrokenRealSongs, EverySongConvertsIntoASoundFile)
{
    for (const Song& song : *songs) {
        SCOPED_TRACE(song.name);
        ASSERT_FALSE(song.tracks.empty());
        EXPECT_EQ(song.whole.result.status, 0);
        ASSERT_TRUE(song.whole.output_file_left);
        EXPECT_TRUE(song.whole.directory_unchanged) << song.whole.directory_change;
        EXPECT_EQ(fm_problems(song.whole.output), std::vector<std::string>{});
        EXPECT_GT(fm_channel_count(song.whole.output), 0);
    }
}

TEST_F(BrokenRealSongs, ACutRightAfterATrackHeaderEndsThatTrack)
{
    for (const Song& song : *songs) {
        const int count = static_cast<int>(song.tracks.size());
        // First, middle and last track: 5 tracks give 1, 3 and 5. With a single track the same cut
        // is simply made three times.
        for (int number : {1, (count + 1) / 2, count}) {
            SCOPED_TRACE(song.name + " cut after the header of track " + std::to_string(number));
            const TrackChunk& chunk = song.tracks[number - 1];
            // Keeps the 8-byte chunk header but no event byte, so the progress line can still be
            // printed before the track turns out to be empty.
            const ConverterRun run =
                convert_in_fresh_directory(Bytes(song.smf.begin(), song.smf.begin() + chunk.data));
            EXPECT_EQ(run.result.output, text_before_track(song, number) + trk(number, chunk.shown_length) + kNoTrackEnd);
            expect_refused(run);
        }
    }
}

TEST_F(BrokenRealSongs, ACutInsideTheEndOfTheLastTrackLosesTheWholeFile)
{
    for (const Song& song : *songs) {
        SCOPED_TRACE(song.name);
        // The whole text ends with the last track's dots, "\n", the channel
        // count line and the blank line after the file.
        const std::string& whole = song.whole.result.output;
        // Searches backwards: the inner rfind locates the channel count line, the outer one the
        // last "\n\n" starting at or before it. What is kept ends with the last track's dots.
        std::string before_dots = whole.substr(0, whole.rfind("\n\n", whole.rfind(" Channels in FM File\n")));
        // The cut track is expected to print the message where its dots would have been, so they
        // are taken off the expected text.
        while (!before_dots.empty() && before_dots.back() == '.')
            before_dots.pop_back();
        // Drops one byte only. In a file that ends with its last track, that is the final 00 of
        // the end-of-track event FF 2F 00.
        const ConverterRun run = convert_in_fresh_directory(Bytes(song.smf.begin(), song.smf.end() - 1));
        EXPECT_EQ(run.result.output, before_dots + kNoTrackEnd);
        expect_refused(run);
    }
}

TEST_F(BrokenRealSongs, CutsInsideTrackDataEndWithTheMissingEndOfTrack)
{
    for (const Song& song : *songs) {
        for (int k = 1; k <= 7; ++k) {
            // Seven cuts at eighths of what follows the header: a file of 814 bytes is cut at 114,
            // 214 and so on up to 714. Multiplying before dividing keeps the rounding below one
            // byte.
            const std::size_t at = 14 + (song.smf.size() - 14) * k / 8;
            // Both bounds are strict: a cut at `data` leaves no events and has its own test, and a
            // cut at `end` leaves the track complete. Cuts that fall in a chunk header match no
            // track and are skipped.
            auto chunk = std::find_if(song.tracks.begin(), song.tracks.end(),
                                      [at](const TrackChunk& c) { return at > c.data && at < c.end; });
            if (chunk == song.tracks.end())
                continue;
            const int number = static_cast<int>(chunk - song.tracks.begin()) + 1;
            SCOPED_TRACE(song.name + " cut at " + std::to_string(at) + " in track " + std::to_string(number));
            const ConverterRun run = convert_in_fresh_directory(Bytes(song.smf.begin(), song.smf.begin() + at));
            const std::string prefix = text_before_track(song, number) + trk(number, chunk->shown_length);
            const std::string& out = run.result.output;
            // Only the beginning and the end of the text are compared, since what the track prints
            // between them depends on how far its events got.
            EXPECT_EQ(out.substr(0, prefix.size()), prefix);
            // Must stop the test here: with a shorter output the subtraction below would wrap
            // around and substr would throw.
            ASSERT_GE(out.size(), kNoTrackEnd.size());
            EXPECT_EQ(out.substr(out.size() - kNoTrackEnd.size()), kNoTrackEnd);
            expect_refused(run);
        }
    }
}

TEST_F(BrokenRealSongs, BrokenHeadersAreRefused)
{
    // Each case overwrites header bytes in place: the header length is at offset 4, the format at
    // 8, the track count at 10 and the division at 12, all big-endian. The division is reported as
    // a signed 16-bit number: 0xE728 is 59176, and 59176 - 65536 = -6360.
    const struct {
        const char* what;
        std::size_t offset;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"format 2", 8, {0x00, 0x02}, "ERROR! This format is not supported. (2)\n"},
        {"track count 0x0105", 10, {0x01, 0x05}, "ERROR! too many tracks.\n"},
        {"division 0", 12, {0x00, 0x00}, "ERROR! This time base is not supported. (0)\n"},
        {"SMPTE timing, 25 frames of 40", 12, {0xE7, 0x28}, "ERROR! This time base is not supported. (-6360)\n"},
        {"header length 7", 4, {0x00, 0x00, 0x00, 0x07}, "ERROR! abnormal block length\n"},
    };
    for (const Song& song : *songs) {
        for (const auto& c : cases) {
            SCOPED_TRACE(song.name + ": " + c.what);
            Bytes smf = song.smf;
            std::copy(c.bytes.begin(), c.bytes.end(), smf.begin() + c.offset);
            const ConverterRun run = convert_in_fresh_directory(smf);
            // The banner followed directly by the message means that the file was refused before
            // any track line was printed.
            EXPECT_EQ(run.result.output, kBanner + c.message);
            expect_refused(run);
        }
    }
}

TEST_F(BrokenRealSongs, WrongTrackLengthsChangeOnlyTheProgressLines)
{
    for (const Song& song : *songs) {
        SCOPED_TRACE(song.name);
        Bytes smf = song.smf;
        std::string expected = song.whole.result.output;
        for (std::size_t i = 0; i < song.tracks.size(); ++i) {
            const TrackChunk& chunk = song.tracks[i];
            // Zeroes the four length bytes between the tag and the data. The file keeps its size,
            // so the offsets of the later tracks still hold.
            std::fill(smf.begin() + chunk.tag + 4, smf.begin() + chunk.data, 0);
            const int number = static_cast<int>(i) + 1;
            const std::size_t line = expected.find(trk(number, chunk.shown_length));
            ASSERT_NE(line, std::string::npos);
            // Rewrites just this track's line in the expected text, for example from "[  345]" to
            // "[    0]"; the dots and messages after it must stay as they were.
            expected.replace(line, trk(number, chunk.shown_length).size(), trk(number, 0));
        }
        const ConverterRun run = convert_in_fresh_directory(smf);
        EXPECT_EQ(run.result.output, expected);
        EXPECT_EQ(run.result.status, 0);
        // Identical output shows that a track's end is found from its events and not from the
        // length field.
        EXPECT_EQ(run.output, song.whole.output);
    }
}

TEST_F(BrokenRealSongs, AFlippedStatusByteIsReportedAndTheRunEndsTidily)
{
    for (const Song& song : *songs) {
        for (std::size_t i = 0; i < song.tracks.size(); ++i) {
            // The first event of the track, after its one-byte first delta.
            const std::size_t status = song.tracks[i].data + 1;
            // Needs a delta of a single byte (below 0x80) followed by a channel status, 0x80 to
            // 0xEF. Tracks that open with a meta or system exclusive event, or with running data,
            // are passed over.
            if (song.smf[song.tracks[i].data] >= 0x80 || song.smf[status] < 0x80 || song.smf[status] >= 0xF0)
                continue;
            SCOPED_TRACE(song.name + " track " + std::to_string(i + 1));
            Bytes smf = song.smf;
            // 0xF4 is undefined in the MIDI standard, and the data bytes of the replaced event are
            // now left without their status.
            smf[status] = 0xF4;
            const ConverterRun run = convert_in_fresh_directory(smf);
            EXPECT_NE(run.result.output.find("abnormal code 'f4'\n"), std::string::npos);
            // Either ending is accepted, depending on how the song reads on after the bad byte: a
            // well-formed output file, or a refusal that leaves none.
            if (run.result.status == 0) {
                ASSERT_TRUE(run.output_file_left);
                EXPECT_EQ(fm_problems(run.output), std::vector<std::string>{});
            } else {
                expect_refused(run);
            }
            // One flipped byte per song is enough; the remaining tracks are not tried.
            break;
        }
    }
}

}  // namespace
