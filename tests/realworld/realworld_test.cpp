// The real-world set: every Standard MIDI File of Debian's openttd-openmsx
// package (fetched and unpacked into the build tree by the realworld_fetch
// test), converted by the program with examples/rzk.cfg, and format 0
// versions of a few of them. For each file: exit status 0, the console lines
// (banner, one progress line per track with its names, one "." per channel,
// the channel count), no file left behind but the output, and an output
// whose structure is sound: header tables consistent, every channel on its
// 16-byte boundary inside the file, every stream walking item by item from
// its preamble to FF FF.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rzk/channel_walk.h"
#include "platform/platform.h"
#include "rzk/fm_check.h"
#include "support/run_program.h"
#include "support/smf_tracks.h"
#include "realworld_songs.h"

namespace {

std::string base_name(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

std::string fm_name(const std::string& name)
{
    return name.substr(0, name.find_last_of('.')) + ".fm";
}

struct Figures {
    int files = 0;
    long channels = 0;
    long bytes_in = 0;
    long bytes_out = 0;
};

// What one track's progress line must hold: its length when known (a split
// file's tracks are the splitter's own) and its names.
struct ExpectedTrack {
    bool length_known = false;
    std::uint32_t length = 0;
    std::vector<std::string> names;
};

// Checks the console after the opening lines; returns the sum of the dots
// and the channel count printed, or -1 after a failed expectation.
long check_progress(const std::string& out, std::size_t pos, const std::vector<ExpectedTrack>& tracks,
                    bool exact_track_count)
{
    long dots = 0;
    for (std::size_t i = 0; pos < out.size() && out.compare(pos, 4, "trk ") == 0; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "trk %2d [", static_cast<int>(i + 1));
        if (out.compare(pos, std::string(number).size(), number) != 0) {
            ADD_FAILURE() << "progress line " << i + 1 << " does not start with \"" << number << "\": "
                          << out.substr(pos, 40);
            return -1;
        }
        const std::size_t close = out.find("] ", pos);
        if (close == std::string::npos) {
            ADD_FAILURE() << "progress line " << i + 1 << " has no \"] \"";
            return -1;
        }
        const std::string length = out.substr(pos + 8, close - pos - 8);
        // The field is "%5ld" of the track's length.
        const unsigned long shown = std::strtoul(length.c_str(), nullptr, 10);
        char field[24];
        std::snprintf(field, sizeof field, "%5lu", shown);
        EXPECT_EQ(length, field) << "length field of track " << i + 1;
        if (i < tracks.size() && tracks[i].length_known) {
            EXPECT_EQ(shown, tracks[i].length & 0xFFFFFFu) << "length of track " << i + 1;
        }
        pos = close + 2;
        std::string names;
        if (i < tracks.size())
            for (const std::string& n : tracks[i].names)
                names += "\"" + n + "\"";
        if (out.compare(pos, names.size(), names) != 0) {
            ADD_FAILURE() << "track " << i + 1 << " should show the names " << names << ": " << out.substr(pos, 60);
            return -1;
        }
        pos += names.size();
        while (pos < out.size() && out[pos] == '.') {
            ++dots;
            ++pos;
        }
        if (pos >= out.size() || out[pos] != '\n') {
            ADD_FAILURE() << "track " << i + 1 << " line goes on after its dots: " << out.substr(pos, 60);
            return -1;
        }
        ++pos;
        if (exact_track_count && i + 1 == tracks.size())
            break;
    }
    char tail[64];
    std::snprintf(tail, sizeof tail, "\n%ld Channels in FM File\n\n", dots);
    EXPECT_EQ(out.substr(pos), tail);
    return out.substr(pos) == tail ? dots : -1;
}

// Every channel starts with its preamble: the track index, 7F 01, E3 0A (on
// the first channel after the reverb command and the chorus blocks).
void check_preambles(const FmBytes& fm, const FmHeader& header)
{
    for (std::size_t c = 0; c < header.channel_starts.size(); ++c) {
        ChannelWalk walk = walk_channel(fm, header.channel_starts[c]);
        std::size_t i = 0;
        if (c == 0)
            while (i < walk.items.size() && walk.items[i].kind == ItemKind::Command &&
                   (walk.items[i].byte == 0x7C || walk.items[i].byte == 0xE6 || walk.items[i].byte == 0x7D))
                ++i;
        ASSERT_GE(walk.items.size(), i + 3) << "channel " << c + 1;
        EXPECT_EQ(walk.items[i].byte, 0xFE) << "channel " << c + 1;
        EXPECT_EQ(walk.items[i + 1].byte, 0x7F) << "channel " << c + 1;
        EXPECT_EQ(walk.items[i + 1].operands, (std::vector<std::uint8_t>{0x01})) << "channel " << c + 1;
        EXPECT_EQ(walk.items[i + 2].byte, 0xE3) << "channel " << c + 1;
        EXPECT_EQ(walk.items[i + 2].operands, (std::vector<std::uint8_t>{0x0A})) << "channel " << c + 1;
    }
}

// Converts one file in a directory of its own and checks everything but the
// progress lines; returns the console text and the output.
struct Outcome {
    std::string console;
    FmBytes fm;
};

Outcome convert_and_check(const std::string& name, const Bytes& smf)
{
    TempDir dir;
    dir.write(name, smf);
    dir.write("rzk.cfg", read_file_bytes(source_path("examples/rzk.cfg")));
    RunResult run = run_ostrel(dir, {name});
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string out = fm_name(name);
    std::vector<std::string> expected_files = {name, out, "rzk.cfg"};
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(dir.listing(), expected_files);
    Outcome outcome{run.output, {}};
    if (!dir.exists(out))
        return outcome;
    outcome.fm = dir.read(out);
    for (const std::string& problem : check_fm(outcome.fm))
        ADD_FAILURE() << problem;
    if (outcome.fm.size() >= 2063)
        check_preambles(outcome.fm, read_fm_header(outcome.fm));
    return outcome;
}

void report(const char* what, const Figures& f)
{
    std::printf("%s: %d files, %ld channels, %ld bytes in, %ld bytes out\n", what, f.files, f.channels, f.bytes_in,
                f.bytes_out);
    ::testing::Test::RecordProperty("files", f.files);
    ::testing::Test::RecordProperty("channels", static_cast<int>(f.channels));
    ::testing::Test::RecordProperty("bytes_in", static_cast<int>(f.bytes_in));
    ::testing::Test::RecordProperty("bytes_out", static_cast<int>(f.bytes_out));
}

class RealWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        files_ = realworld_songs();
        if (files_.empty())
            GTEST_SKIP() << "openttd-openmsx cannot be had (apt-get download and dpkg -x gave no Standard MIDI "
                            "File in " REALWORLD_DIR "): the real-world set is skipped";
    }
    std::vector<std::string> files_;
};

TEST_F(RealWorld, EveryFileConvertsSoundly)
{
    Figures figures;
    for (const std::string& path : files_) {
        const std::string name = base_name(path);
        SCOPED_TRACE(name);
        const Bytes smf = read_file_bytes(path);
        const SmfSong song = read_smf(smf);
        ASSERT_EQ(song.format, 1);
        Outcome o = convert_and_check(name, smf);
        std::vector<ExpectedTrack> tracks;
        for (const SmfTrack& t : song.tracks)
            tracks.push_back({true, t.length, t.names});
        ASSERT_EQ(o.console.compare(0, kBanner.size(), kBanner), 0) << o.console;
        long channels = check_progress(o.console, kBanner.size(), tracks, true);
        if (!o.fm.empty()) {
            EXPECT_EQ(static_cast<std::size_t>(channels), read_fm_header(o.fm).channel_starts.size());
        }
        ++figures.files;
        figures.channels += channels;
        figures.bytes_in += static_cast<long>(smf.size());
        figures.bytes_out += static_cast<long>(o.fm.size());
    }
    report("real-world set, format 1", figures);
}

TEST_F(RealWorld, FormatZeroVersionsConvertSoundly)
{
    // Five files spread over the set, merged into one track each.
    Figures figures;
    const std::size_t step = std::max<std::size_t>(1, files_.size() / 5);
    for (std::size_t i = 0; i < files_.size() && figures.files < 5; i += step) {
        const std::string name = base_name(files_[i]);
        SCOPED_TRACE(name);
        TempDir work;
        RunResult merge = run_program(work.path, MERGE_TO_FORMAT0, {files_[i], "merged.mid"});
        ASSERT_EQ(merge.status, 0);
        const Bytes merged = work.read("merged.mid");
        const SmfSong song = read_smf(merged);
        ASSERT_EQ(song.format, 0);
        ASSERT_EQ(song.tracks.size(), 1u);
        Outcome o = convert_and_check(name, merged);
        const std::string head = kBanner + "This is FORMAT 0 file.\nNow converting to FORMAT 1.\nFORMAT 0 -> 1 convert OK.\n";
        ASSERT_EQ(o.console.compare(0, head.size(), head), 0) << o.console;
        // Only the first name of the track is kept, with the tempo map in the
        // first track of the split file.
        std::vector<ExpectedTrack> tracks(1);
        if (!song.tracks[0].names.empty())
            tracks[0].names = {song.tracks[0].names[0]};
        long channels = check_progress(o.console, head.size(), tracks, false);
        if (!o.fm.empty()) {
            EXPECT_EQ(static_cast<std::size_t>(channels), read_fm_header(o.fm).channel_starts.size());
        }
        ++figures.files;
        figures.channels += channels;
        figures.bytes_in += static_cast<long>(merged.size());
        figures.bytes_out += static_cast<long>(o.fm.size());
    }
    report("real-world set, format 0 versions", figures);
}

}
