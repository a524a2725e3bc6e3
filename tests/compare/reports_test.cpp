// Fixtures, each made to show one kind of finding, and the whole report on
// each, text and JSON, against the reports in reports/ (read them to see
// what each fixture shows). A report that differs is written beside the
// test program as NAME.txt or NAME.json, to compare by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "compare/report_json.h"
#include "compare/report_text.h"
#include "compare_fixture.h"

namespace {
// Notes on MIDI channel 1, 96 ticks to the quarter note.
TrackBuilder& on(TrackBuilder& t, std::uint32_t delta, int key, int velocity = 100)
{
    return t.event(delta, {0x90, key, velocity});
}

TrackBuilder& off(TrackBuilder& t, std::uint32_t delta, int key)
{
    return t.event(delta, {0x80, key, 0});
}

TrackBuilder piano()
{
    TrackBuilder t = named_track("Piano");
    t.event(0, {0xC0, 0});
    return t;
}

Bytes clean()
{
    TrackBuilder t = piano();
    on(t, 0, 60);
    off(t, 96, 60);
    on(t, 0, 64);
    off(t, 96, 64).end();
    return song_of({t});
}

// A note of one tick: half an output tick, which rounds to its start.
Bytes released_at_start()
{
    TrackBuilder t = piano();
    on(t, 0, 60);
    off(t, 1, 60).end();
    return song_of({t});
}

// Notes off the grid: 96 ticks to the quarter are 2 to an output tick.
Bytes off_grid()
{
    TrackBuilder t = piano();
    on(t, 1, 60);
    off(t, 96, 60).end();
    return song_of({t});
}

// The second C4 takes the slot that E4 left; the first note-off of C4 ends
// it, and the first C4 sounds on to the second note-off.
Bytes same_key_twice()
{
    TrackBuilder t = piano();
    on(t, 0, 64);
    on(t, 0, 60);
    off(t, 24, 64);
    on(t, 24, 60);
    off(t, 48, 60);
    off(t, 96, 60).end();
    return song_of({t});
}

Bytes drum_hits()
{
    TrackBuilder t = named_track("Drums");
    for (int i = 0; i < 3; ++i)
        t.event(i == 0 ? 0 : 84, {0x99, 36, 100}).event(12, {0x89, 36, 0});
    t.end();
    return song_of({t});
}

Bytes left_sounding()
{
    TrackBuilder t = piano();
    on(t, 0, 60).end(192);
    return song_of({t});
}

Bytes folded()
{
    TrackBuilder t = piano();
    on(t, 0, 100);
    off(t, 96, 100).end();
    return song_of({t});
}

Bytes ignored_events()
{
    TrackBuilder t = piano();
    t.event(0, {0xB0, 64, 127}).event(0, {0xB0, 0, 1});
    on(t, 0, 60);
    t.event(24, {0xA0, 60, 40}).meta_text(0, 0x01, "verse").sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    off(t, 72, 60);
    t.event(0, {0xB0, 64, 0}).end();
    return song_of({t});
}

Bytes tempo_changes()
{
    TrackBuilder conductor = named_track("Song");
    conductor.tempo(0, 600000).tempo(384, 400000).end();
    TrackBuilder t = piano();
    on(t, 0, 60);
    off(t, 768, 60).end();
    return smf_file(1, 96, {conductor, t});
}

Bytes crowded_track()
{
    TrackBuilder t = piano();
    for (int k = 0; k < 42; ++k)
        on(t, 0, 40 + k);
    for (int k = 0; k < 42; ++k)
        off(t, k == 0 ? 96 : 0, 40 + k);
    t.end();
    return song_of({t});
}

Bytes configuration_gaps()
{
    TrackBuilder t = named_track("Organ");
    t.event(0, {0xC0, 2});
    on(t, 0, 60);
    off(t, 96, 60);
    t.event(0, {0xC0, 19});
    on(t, 0, 62);
    off(t, 96, 62);
    t.event(0, {0x99, 40, 100}).end(96);
    return song_of({t});
}

// One track for every event: the split gives tempo, notes and drums tracks
// of their own.
Bytes format0()
{
    TrackBuilder t = named_track("Whole");
    t.tempo(0, 500000).event(0, {0xC0, 1}).event(0, {0x99, 38, 90});
    on(t, 0, 48);
    off(t, 96, 48).event(0, {0x99, 38, 90}).end(96);
    return smf_file(0, 96, {t});
}

// C4 again where C4 ends, then a volume change at that tick: the second note
// byte lasts no time, and the refresh ties the first C4 on.
Bytes tied_restart()
{
    TrackBuilder t = piano();
    on(t, 0, 60);
    off(t, 96, 60);
    on(t, 0, 60);
    t.event(0, {0xB0, 7, 90});
    off(t, 96, 60).end();
    return song_of({t});
}

// A melodic note takes the drum key's channel, the first that sounds no
// melodic note; the hit before it ends there, and the next hit ends it.
Bytes shared_drum_channel()
{
    TrackBuilder t = named_track("Mixed");
    t.event(0, {0x99, 36, 100});
    on(t, 24, 60);
    t.event(72, {0x99, 36, 100});
    off(t, 48, 60).end(48);
    return song_of({t});
}

// The clean song's image with its first note's length one tick longer, as a
// faulty converter might have written it.
Bytes lengthened_first_note(const Bytes& smf)
{
    Bytes fm = convert_song(smf);
    for (std::size_t i = 2064; i + 1 < fm.size(); ++i)
        if (fm[i] == 0x3C && fm[i + 1] == 0x30) {   // C4, 48 ticks
            fm[i + 1] = 0x31;
            return fm;
        }
    ADD_FAILURE() << "no C4 of 48 ticks in the image";
    return fm;
}

// The sustain pedal of the piano, converted and compared with a configuration
// that applies it: C4 and E4 held from their releases to the pedal's lifting,
// C4 struck again under the pedal (which ends its held note there), and G4
// held to the end of its track.
Bytes sustain_pedal()
{
    TrackBuilder t = piano();
    t.event(0, {0xB0, 64, 127});
    on(on(t, 0, 60), 0, 64);
    off(off(t, 96, 60), 0, 64);
    on(t, 48, 60);
    off(t, 48, 60);
    t.event(96, {0xB0, 64, 0}).event(0, {0xB0, 64, 127});
    off(on(t, 0, 67), 96, 67).end(96);
    return song_of({t});
}

struct Fixture {
    const char* name;
    std::function<Bytes()> song;
    bool with_config = true;
    std::function<Bytes(const Bytes&)> image = nullptr;   // the conversion when empty
    std::int16_t sustain = 0;                             // the configuration's "sustain" section
};

const Fixture kFixtures[] = {
    {"clean", clean},
    {"released_at_start", released_at_start},
    {"off_grid", off_grid},
    {"same_key_twice", same_key_twice},
    {"drum_hits", drum_hits},
    {"left_sounding", left_sounding},
    {"folded", folded},
    {"ignored_events", ignored_events},
    {"tempo_changes", tempo_changes},
    {"crowded_track", crowded_track},
    {"configuration_gaps", configuration_gaps},
    {"without_configuration", configuration_gaps, false},
    {"format0", format0},
    {"tied_restart", tied_restart},
    {"shared_drum_channel", shared_drum_channel},
    {"converter_fault", clean, true, lengthened_first_note},
    {"sustain_pedal", sustain_pedal, true, nullptr, 1},
};

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void expect_report(const std::string& name, const std::string& actual)
{
    const std::string expected = read_text(std::string(COMPARE_REPORTS_DIR) + "/" + name);
    EXPECT_EQ(actual, expected) << name;
    if (actual != expected)
        std::ofstream(name, std::ios::binary) << actual;
}

void PrintTo(const Fixture& f, std::ostream* os)
{
    *os << f.name;
}

class Reports : public ::testing::TestWithParam<Fixture> {};

TEST_P(Reports, MatchTheExpectedTextAndJson)
{
    const Fixture& f = GetParam();
    const Bytes smf = f.song();
    Configuration config = fixture_config();
    config.sustain = f.sustain;
    const Bytes fm = f.image ? f.image(smf) : convert_song(smf, config);
    const ComparisonReport report = compare_bytes(smf, fm, f.with_config ? &config : nullptr);
    expect_report(std::string(f.name) + ".txt", report_text(report));
    expect_report(std::string(f.name) + ".json", report_json(report));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Reports, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });
}
