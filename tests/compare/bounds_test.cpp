// A song as large as the comparison takes, against an .fm file whose few
// bytes play about as many notes through repeats: rzkdump --compare keeps to
// its memory bound.
#include <gtest/gtest.h>

#include "compare_fixture.h"
#include "support/run_program.h"

namespace {
constexpr long kMemoryLimitKb = 256 * 1024;
constexpr std::size_t kLargestSong = 3u << 20;

// One track of note-ons in running status, three bytes each, none released,
// up to the largest song the comparison reads.
Bytes song_of_note_ons(std::uint32_t delta, int keys)
{
    TrackBuilder t;
    t.event(0, {0x90, 36, 100});
    // Room for one more event, the end of the track and the two chunk headers.
    for (int i = 1; t.bytes.size() + 3 + 4 + 22 <= kLargestSong; ++i)
        t.event(delta, {36 + i % keys, 100});
    t.end();
    return smf_file(1, 96, {t});
}

// One channel that plays note byte 0x30 255 x 255 x 17 times.
Bytes repeated_notes_fm()
{
    TrackBuilder t;
    t.event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    Bytes fm = convert_song(smf_file(1, 96, {t}));
    fm.resize(2064);
    const Bytes stream = from_hex("FE 00 7F 01 E3 0A 6D 70 60 FF 60 FF 60 11 30 01 61 61 61 FF FF");
    fm.insert(fm.end(), stream.begin(), stream.end());
    return fm;
}

TEST(CompareBounds, AMillionNotesAgainstAMillionPlayedStayUnderTheMemoryBound)
{
    const struct {
        const char* what;
        std::uint32_t delta;
        int keys;
    } cases[] = {
        {"notes on 48 keys, none at a played pitch's time", 1, 48},
        {"notes of one key, every one a candidate for the played notes", 2, 1},
    };
    TempDir dir;
    dir.write("song.fm", repeated_notes_fm());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes song = song_of_note_ons(c.delta, c.keys);
        ASSERT_LE(song.size(), kLargestSong);
        ASSERT_GT(song.size() + 3, kLargestSong);
        dir.write("song.mid", song);
        RunResult run = run_program(dir.path, RZKDUMP_BINARY, {"--compare", "--json", "song.mid", "song.fm"});
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find("\n  \"summary\": "), std::string::npos) << run.output.substr(0, 300);
        if (memory_measured_natively()) {
            EXPECT_LE(peak_child_rss_kb(), kMemoryLimitKb);
        }
    }
}
}
