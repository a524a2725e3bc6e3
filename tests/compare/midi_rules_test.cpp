// The converter and the comparison take what a controller does from one
// table of rules: for every controller number, the conversion changes when
// the table says the change is sent again on a sounding note, and the
// comparison counts the controller as ignored exactly when the table says the
// converter ignores it, and explains everything else.
#include <gtest/gtest.h>

#include <string>

#include "compare_fixture.h"
#include "smf/midi_rules.h"

namespace {
// C4 for a half note, with controller `number` changed while it sounds.
Bytes song_with_controller(int number)
{
    TrackBuilder t = named_track("Piano");
    t.event(0, {0x90, 60, 100});
    if (number >= 0)
        t.event(48, {0xB0, static_cast<std::uint8_t>(number), 100}).event(48, {0x80, 60, 0});
    else
        t.event(96, {0x80, 60, 0});
    t.end();
    return song_of({t});
}

bool counted_as_ignored(const ComparisonReport& report, int number)
{
    const std::string kind = "controller " + std::to_string(number);
    for (const IgnoredLine& line : report.ignored)
        if (line.kind == kind || line.kind.rfind(kind + " (", 0) == 0)
            return true;
    return false;
}
}

TEST(MidiRules, EngineAndComparisonFollowTheControllerTable)
{
    const Bytes plain = convert_song(song_with_controller(-1));
    for (int number = 0; number < 128; ++number) {
        SCOPED_TRACE("controller " + std::to_string(number));
        const midi::ControllerUse use = midi::controller_use(number);
        const Bytes smf = song_with_controller(number);
        const Bytes fm = convert_song(smf);
        EXPECT_EQ(fm != plain, midi::refreshes_sounding_notes(use));

        const ComparisonReport report = compare_bytes(smf, fm, nullptr);
        // The fixture's configuration leaves the sustain pedal unapplied.
        const bool ignored = use == midi::ControllerUse::Ignored || use == midi::ControllerUse::SustainPedal;
        EXPECT_EQ(counted_as_ignored(report, number), ignored);
        EXPECT_EQ(report.unexplained.count(), 0);
        EXPECT_EQ(report.missing.count() + report.length.count(), 0);
        if (ignored && midi::controller_name(number)) {
            ASSERT_EQ(report.ignored.size(), 1u);
            EXPECT_EQ(report.ignored[0].kind,
                      "controller " + std::to_string(number) + " (" + midi::controller_name(number) + ")");
        }
    }
}
