// The converter and the comparison take what a controller or a meta event
// does from one table of rules: for every controller number, the conversion
// changes when the table says the change is sent again on a sounding note,
// and the comparison counts the controller as ignored exactly when the table
// says the converter ignores it, and explains everything else; likewise for
// every meta event type.
#include <gtest/gtest.h>

#include <string>

#include "compare/compare_error.h"
#include "compare_fixture.h"
#include "smf/midi_rules.h"
#include "support/convert.h"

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

namespace {
// A note with a meta event of `type` and one data byte while it sounds.
Bytes song_with_meta(int type)
{
    TrackBuilder t = named_track("Piano");
    t.event(0, {0x90, 60, 100}).meta(48, static_cast<std::uint8_t>(type), {0x01}).event(48, {0x80, 60, 0}).end();
    return song_of({t});
}

char hex_digit(int value)
{
    return "0123456789ABCDEF"[value & 0x0F];
}
}

// A meta event of a fixed length with another length is refused by both;
// one that the converter passes over is counted by the comparison as ignored,
// under the table's name.
TEST(MidiRules, EngineAndComparisonFollowTheMetaEventTable)
{
    const Bytes fm = convert_song(song_with_controller(-1));
    for (int type = 0; type < 0x80; ++type) {
        const std::string hex = {hex_digit(type >> 4), hex_digit(type)};
        SCOPED_TRACE("meta event FF " + hex);
        const midi::MetaRule* rule = midi::find_meta_rule(type);
        const bool refused = midi::has_fixed_length(rule) && rule->fixed_length != 1;
        const Bytes smf = song_with_meta(type);
        const Converted converted = convert(smf, fixture_config(), fixture_settings());
        EXPECT_EQ(converted.fatal, refused) << converted.console;
        if (refused) {
            EXPECT_NE(converted.console.find("abnormal code 'FF " + hex + " 1'"), std::string::npos) << converted.console;
            EXPECT_THROW(compare_bytes(smf, fm, nullptr), CompareError);
            continue;
        }
        const ComparisonReport report = compare_bytes(smf, converted.image, nullptr);
        EXPECT_EQ(report.unexplained.count(), 0);
        const midi::MetaUse use = rule ? rule->use : midi::MetaUse::Skipped;
        std::string ignored = "meta event FF " + hex;
        if (rule)
            ignored += std::string(" (") + rule->name + ")";
        const bool counted = !report.ignored.empty() && report.ignored[0].kind == ignored;
        EXPECT_EQ(counted, use == midi::MetaUse::Skipped);
    }
}

// A key moves by whole octaves until it lies in the driver's range under its
// program's octave; a key already there stays as it is, up to both ends.
TEST(MidiRules, KeysFoldByOctavesIntoTheNoteRange)
{
    struct FoldCase {
        int key;
        int octave;
        int folded;
    };
    const FoldCase cases[] = {
        {12, 0, 12},  {107, 0, 107}, {11, 0, 23},  {108, 0, 96}, {0, 0, 12},    {127, 0, 103},
        {0, 1, 0},    {-1, 1, 11},   {95, 1, 95},  {96, 1, 84},  {10, -3, 58},  {0, 9, -12},
    };
    for (const FoldCase& c : cases) {
        const std::int32_t folded = midi::fold_melodic_key(c.key, c.octave);
        EXPECT_EQ(folded, c.folded) << "key " << c.key << ", octave " << c.octave;
        const int note = midi::melodic_note_byte(folded, c.octave);
        EXPECT_TRUE(note >= 0 && note <= 95) << "key " << c.key << ", octave " << c.octave;
    }
}
