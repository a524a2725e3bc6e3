// The piano roll of an .fm file with the marks of its comparison with the
// song: each mark found in the SVG where the song's note or marker stands,
// by the x of time and the y of pitch of the notes drawn beside it.
#include <gtest/gtest.h>

#include <regex>

#include "compare/roll_findings.h"
#include "compare_fixture.h"
#include "rzk/svg_export.h"

namespace {
// C4 (key 60) for a quarter, E4 for a quarter with the marker "Verse 1" at
// its start, G4 released at the tick it starts with the cue point "Break",
// then E7 (100), which program 0 plays an octave lower. 96 ticks to the
// quarter: output ticks are half the song's.
Bytes song()
{
    TrackBuilder t = named_track("Piano");
    t.event(0, {0xC0, 0}).event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0});
    t.meta_text(0, 0x06, "Verse 1").event(0, {0x90, 64, 100}).event(96, {0x80, 64, 0});
    t.meta_text(0, 0x07, "Break").event(0, {0x90, 67, 100}).event(1, {0x80, 67, 0});
    t.event(95, {0x90, 100, 100}).event(96, {0x80, 100, 0}).end();
    return song_of({t});
}

// The image with C4 lengthened to 72 output ticks, as a faulty converter
// might write it: E4 and E6 then start 24 ticks late.
Bytes moved_image(const Bytes& smf)
{
    Bytes fm = convert_song(smf);
    for (std::size_t i = 2064; i + 1 < fm.size(); ++i)
        if (fm[i] == 0x3C && fm[i + 1] == 0x30) {
            fm[i + 1] = 0x48;
            return fm;
        }
    ADD_FAILURE() << "no C4 of 48 ticks in the image";
    return fm;
}

std::vector<std::smatch> all(const std::string& svg, const std::string& pattern)
{
    std::vector<std::smatch> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back(*it);
    return found;
}

// Coordinates are written to a tenth of a pixel, and the scale is read off a
// note's width.
constexpr double kNear = 0.25;

double at(const std::smatch& m, int group)
{
    return std::stod(m[group]);
}

TEST(RollMarks, StandWhereTheSongHasThem)
{
    const Configuration config = fixture_config();
    const Bytes smf = song();
    const ComparisonReport report = compare_bytes(smf, moved_image(smf), &config);
    ASSERT_EQ(report.missing.count(), 1);
    ASSERT_EQ(report.folded.count(), 1);
    const RollMarks marks = roll_marks(report);
    const std::string svg = export_svg(moved_image(smf), VoiceMap(), &marks);

    // The played notes: C4 at 0 for 72 ticks, E4 at 72, E6 (note byte 88) at 168.
    const auto notes = all(svg, "<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" height=\"2.6\"/>");
    ASSERT_EQ(notes.size(), 3u);
    const double x0 = at(notes[0], 1);
    const double per_tick = (at(notes[0], 3) + 1) / 72;
    const double c4 = at(notes[0], 2) + 1.3, e4 = at(notes[1], 2) + 1.3;
    auto x = [&](double tick) { return x0 + tick * per_tick; };
    auto y = [&](int pitch) { return c4 - (pitch - 60) * (c4 - e4) / 4; };
    EXPECT_NEAR(at(notes[1], 1), x(72), kNear);
    EXPECT_NEAR(at(notes[2], 1), x(168), kNear);
    EXPECT_NEAR(at(notes[2], 2) + 1.3, y(88), kNear);

    const auto ghosts = all(svg, "<rect class=\"ghost\" x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"[0-9.]+\" "
                                 "height=\"([0-9.]+)\"/>");
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_NEAR(at(ghosts[0], 1), x(96), kNear);
    EXPECT_NEAR(at(ghosts[0], 2) + at(ghosts[0], 3) / 2, y(67), kNear);

    const auto moves = all(svg, "<path class=\"move\" d=\"M([0-9.]+) ([0-9.]+)H([0-9.]+)\"/>");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NEAR(at(moves[0], 1), x(48), kNear);
    EXPECT_NEAR(at(moves[0], 3), x(72), kNear);
    EXPECT_NEAR(at(moves[0], 2), y(64), kNear);
    EXPECT_NEAR(at(moves[1], 1), x(144), kNear);
    EXPECT_NEAR(at(moves[1], 3), x(168), kNear);
    EXPECT_NEAR(at(moves[1], 2), y(88), kNear);

    // At the written pitch, above every note played.
    const auto folds = all(svg, "<path class=\"fold\" transform=\"translate\\(([0-9.]+) ([0-9.]+)\\)\"");
    ASSERT_EQ(folds.size(), 1u);
    EXPECT_NEAR(at(folds[0], 1), x(144), kNear);
    EXPECT_NEAR(at(folds[0], 2), y(100), kNear);

    const auto lines = all(svg, "<path class=\"marker\" d=\"M([0-9.]+) ");
    const auto labels = all(svg, "<text class=\"marker\" stroke=\"none\" x=\"([0-9.]+)\" y=\"[0-9.]+\">([^<]*)</text>");
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NEAR(at(lines[0], 1), x(48), kNear);
    EXPECT_NEAR(at(lines[1], 1), x(96), kNear);
    EXPECT_EQ(labels[0][2], "Verse 1");
    EXPECT_EQ(labels[1][2], "cue: Break");
    EXPECT_NEAR(at(labels[1], 1), x(96) + 2, kNear);
    EXPECT_NE(svg.find("1 dropped"), std::string::npos);
}
}
