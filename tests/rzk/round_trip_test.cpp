#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "config/config_reader.h"
#include "fm_fixture.h"
#include "rzk/fm_check.h"
#include "rzk/midi_export.h"
#include "support/convert.h"

namespace {
struct SourceNote {
    int key;
    std::uint32_t on, off;   // SMF ticks at division 480
};

// The melody of track 2: a quarter, three eighths (the third repeats the
// length twice over, which makes it the default), a rest of 240, a two-note
// chord of 5 quarters (longer than one length byte, so tied), 14 quarters of
// silence (a repeated rest), then a last quarter.
const SourceNote kMelody[] = {{60, 0, 480},       {62, 480, 720},     {64, 720, 960},    {65, 960, 1200},
                              {67, 1440, 3840},   {71, 1440, 3840},   {72, 10560, 11040}};
const std::uint32_t kKicks[] = {0, 480, 960, 1440};

Bytes round_trip_smf()
{
    TrackBuilder conductor;
    conductor.meta_text(0, 0x03, "Round Trip").tempo(0, 500000).meta(0, 0x58, from_hex("03 02 18 08")).end();
    TrackBuilder lead;
    lead.meta_text(0, 0x03, "Lead").event(0, {0xC0, 0x00});
    struct Edge {
        std::uint32_t time;
        int status, key;
    };
    std::vector<Edge> edges;
    for (const SourceNote& n : kMelody) {
        edges.push_back({n.on, 0x90, n.key});
        edges.push_back({n.off, 0x80, n.key});
    }
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.time < b.time; });
    std::uint32_t now = 0;
    for (const Edge& e : edges) {
        lead.event(e.time - now, {e.status, e.key, e.status == 0x90 ? 100 : 0});
        now = e.time;
    }
    lead.end();
    TrackBuilder drums;
    drums.meta_text(0, 0x03, "Drums");
    now = 0;
    for (std::uint32_t t : kKicks) {
        drums.event(t - now, {0x99, 36, 110});
        now = t;
    }
    drums.end(480);
    return smf_file(1, 480, {conductor, lead, drums});
}

TEST(FmRoundTrip, ConvertedNotesComeBackFromTheMidiRendering)
{
    Configuration config;
    read_configuration(config, read_file_bytes(source_path("examples/rzk.cfg")));
    const Converted converted = convert(round_trip_smf(), config, {});
    ASSERT_FALSE(converted.fatal) << "conversion failed:\n" << converted.console;
    const Bytes& fm = converted.image;
    ASSERT_EQ(check_fm(fm), std::vector<std::string>{});

    SmfImage smf = read_midi(export_midi(fm));
    ASSERT_EQ(smf.tracks, 4) << converted.console;   // conductor, two melody slots, one drum key

    // The note byte is the key shifted by the program's octave; 48 output
    // ticks to the quarter note against the SMF's 480.
    const int octave = program_row(config, 0).octave;
    std::vector<std::tuple<int, std::uint32_t, std::uint32_t>> expected, melodic;
    for (const SourceNote& n : kMelody)
        expected.emplace_back(n.key + 12 * octave - 12, n.on / 10, (n.off - n.on) / 10);
    // A drum hit comes back on its own key: the pitch group that its voice
    // selection carries, not the note byte that the drum set plays it on.
    std::vector<std::uint32_t> kick_times;
    ASSERT_NE(drum_key_row(config, drum_set_for_program(config, 0), 36).note, 36);
    for (const SmfNote& n : smf.notes) {
        if (n.channel == 9) {
            EXPECT_EQ(n.key, 36);
            kick_times.push_back(n.start);
        } else {
            melodic.emplace_back(n.key, n.start, n.length);
        }
    }
    std::sort(expected.begin(), expected.end());
    std::sort(melodic.begin(), melodic.end());
    EXPECT_EQ(melodic, expected);
    EXPECT_EQ(kick_times, (std::vector<std::uint32_t>{0, 48, 96, 144}));

    // The conductor: the title names the first track, tempo 500000 becomes
    // value 28 (3450 / 28 bpm), the time signature stays 3/4.
    auto has = [&](int track, const Bytes& bytes) {
        return std::any_of(smf.events.begin(), smf.events.end(),
                           [&](const TrackEvent& e) { return e.track == track && e.time == 0 && e.bytes == bytes; });
    };
    EXPECT_TRUE(has(0, concat({from_hex("FF 03 0A"), ascii("Round Trip")})));
    EXPECT_TRUE(has(0, from_hex("FF 51 03 07 6E 2D")));
    EXPECT_TRUE(has(0, from_hex("FF 58 04 03 02 18 08")));
    EXPECT_TRUE(has(1, concat({from_hex("FF 03 04"), ascii("Lead")})));
    EXPECT_TRUE(has(3, concat({from_hex("FF 03 05"), ascii("Drums")})));
}
}
