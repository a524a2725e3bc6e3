#include <gtest/gtest.h>

#include <regex>

#include "fm_fixture.h"
#include "rzk/svg_export.h"

namespace {
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

double number_after(const std::string& svg, const std::string& attribute)
{
    std::smatch m;
    EXPECT_TRUE(std::regex_search(svg, m, std::regex(attribute + "=\"([0-9.]+)\"")));
    return m.empty() ? 0.0 : std::stod(m[1]);
}

// The y of every text that reads exactly `text`.
std::vector<double> text_rows(const std::string& svg, const std::string& text)
{
    std::vector<double> rows;
    std::regex element("<text x=\"[0-9.]+\" y=\"([0-9.]+)\"[^>]*>" + text + "</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it)
        rows.push_back(std::stod((*it)[1]));
    return rows;
}

// How often a lane is labelled `label` (a regular expression).
std::size_t lane_labels(const std::string& svg, const std::string& label)
{
    std::regex element("<text x=\"4\" y=\"[0-9.]+\">" + label + "</text>");
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(svg.begin(), svg.end(), element), std::sregex_iterator()));
}

struct Box {
    double x, y, width, height;
};

// The rectangles of notes (melodic height 2.6, drum hits 6), or of the lane
// backgrounds (x 0).
std::vector<Box> boxes(const std::string& svg, const std::string& height)
{
    std::vector<Box> found;
    std::regex element("<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" height=\"(" + height + ")\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it)
        found.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return found;
}

std::vector<Box> lanes(const std::string& svg)
{
    std::vector<Box> found;
    std::regex element("<rect x=\"0\" y=\"([0-9.]+)\" width=\"[0-9.]+\" height=\"([0-9.]+)\" fill=\"#");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it)
        found.push_back({0, std::stod((*it)[1]), 0, std::stod((*it)[2])});
    return found;
}

// The index of the lane that holds a y, or -1.
int lane_of(const std::vector<Box>& lanes, double y)
{
    for (std::size_t i = 0; i < lanes.size(); ++i)
        if (y >= lanes[i].y && y < lanes[i].y + lanes[i].height)
            return static_cast<int>(i);
    return -1;
}

Bytes channel(const std::string& track_index, const std::string& body)
{
    return concat({from_hex("FE " + track_index + " 7F 01 E3 0A"), from_hex(body)});
}

TEST(FmSvg, OneLaneAPartLabelledWithItsMidiChannelAndName)
{
    FmFixture f;
    f.has_title = true;
    f.title = "A&B";
    f.pcm = {{0x06, "TOM.PCM"}, {0x07, "KICK.PCM"}};
    // Three bars of 4/4 in three notes from C3 to E3; a part "<Bass" of two
    // channels (track index 1) reaching from C2 to C4; a part of no notes; a
    // drum part of two drums, whose pitch groups stand for keys 48 and 36.
    f.channels.push_back(channel("00", "30 C0 32 C0 34 C0 75 FF FF"));
    f.channels.push_back(channel("01", "FD 05 3C 42 61 73 73 24 30 3C 30 75 FF FF"));
    f.channels.push_back(channel("01", "28 30 75 FF FF"));
    f.channels.push_back(channel("02", "FD 05 45 6D 70 74 79 60 30 75 FF FF"));
    f.channels.push_back(channel("03", "72 02 01 73 06 FC 24 7F 00 7B 01 78 12 70 00 B0 F5 B0 75 FF FF"));
    f.channels.push_back(channel("03", "72 02 01 73 07 FC 18 7F 00 7B 01 78 12 70 00 F5 B0 B0 75 FF FF"));
    const std::string svg = export_svg(fm_image(f));

    EXPECT_EQ(number_after(svg, "width"), 1600.0);
    EXPECT_NE(svg.find(">A&amp;B</text>"), std::string::npos);
    // Without a configuration every melodic channel has a MIDI channel of its
    // own, the drums play on 10; no lane names a voice.
    for (const char* label : {"MIDI 1  part 1", "MIDI 2-3  &lt;Bass", "MIDI 10  part 4 \\(drums\\)"})
        EXPECT_EQ(lane_labels(svg, label), 1u) << label;
    EXPECT_EQ(lanes(svg).size(), 3u);
    EXPECT_EQ(count(svg, "voice"), 0u);
    EXPECT_NE(svg.find("Without notes (channel, part): 4 Empty"), std::string::npos);
    // The pitch axis names the C of each octave in a lane's range (C3 to E3;
    // C2 to C4, which E2 lies in); the drum rows their drums.
    const std::pair<const char*, std::size_t> marks[] = {{"C2", 1}, {"C3", 2}, {"C4", 1}, {"E2", 0}, {"E3", 0}};
    for (const auto& m : marks)
        EXPECT_EQ(count(svg, std::string("text-anchor=\"end\" fill=\"#707070\">") + m.first + "</text>"), m.second)
            << m.first;
    for (const char* drum : {">Hi-Mid Tom (TOM.PCM)</text>", ">Bass Drum 1 (KICK.PCM)</text>"})
        EXPECT_EQ(count(svg, drum), 1u) << drum;
    // The two drums in one lane, a row each, the higher key above.
    const std::vector<Box> hits = boxes(svg, "6");
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(lane_of(lanes(svg), hits[0].y), 2);
    EXPECT_EQ(lane_of(lanes(svg), hits[3].y), 2);
    EXPECT_LT(hits[0].y, hits[2].y);
    EXPECT_EQ(hits[0].y, hits[1].y);
    // A colour for each lane; one rectangle a note.
    EXPECT_EQ(count(svg, "<g fill="), 3u);
    EXPECT_EQ(boxes(svg, "2.6").size(), 6u);
    // One system of the three bars the music lasts.
    EXPECT_EQ(text_rows(svg, "1").size(), 1u);
    EXPECT_EQ(text_rows(svg, "3").size(), 1u);
    EXPECT_EQ(text_rows(svg, "4").size(), 0u);
}

TEST(FmSvg, AChordOfFiveChannelsShowsItsShapeInOneLane)
{
    // C4 E4 G4 B4 D5 struck together on five channels of one part, then a
    // melody C4 D4 E4 on its first channel.
    FmFixture f;
    const char* chord[] = {"3C", "40", "43", "47", "4A"};
    for (int v = 0; v < 5; ++v)
        f.channels.push_back(channel("00", std::string(chord[v]) + " 30" + (v == 0 ? " 3C 30 3E 30 40 30" : "") +
                                               " 75 FF FF"));
    const std::string svg = export_svg(fm_image(f));
    ASSERT_EQ(lanes(svg).size(), 1u);
    const std::vector<Box> notes = boxes(svg, "2.6");
    ASSERT_EQ(notes.size(), 8u);
    // Notes come channel by channel: the chord's are 0 and 4 to 7.
    const Box* c4 = &notes[0];
    const Box* struck[] = {&notes[0], &notes[4], &notes[5], &notes[6], &notes[7]};
    const int semitones[] = {0, 4, 7, 11, 14};
    for (int v = 0; v < 5; ++v) {
        EXPECT_EQ(struck[v]->x, c4->x) << v;
        // Three pixels a semitone, the higher the note the higher up.
        EXPECT_NEAR(c4->y - struck[v]->y, 3.0 * semitones[v], 0.05) << v;
    }
    // The melody climbs a tone a note.
    EXPECT_NEAR(notes[1].y, c4->y, 0.05);
    EXPECT_NEAR(notes[1].y - notes[2].y, 6.0, 0.05);
    EXPECT_NEAR(notes[2].y - notes[3].y, 6.0, 0.05);
    EXPECT_GT(notes[2].x, notes[1].x);
}

TEST(FmSvg, WrapsLongMusicIntoSystemsOfEightBars)
{
    // 20 bars of whole notes, the ninth tied over into the tenth.
    std::string body;
    for (int bar = 1; bar <= 20; ++bar)
        body += bar == 9 ? "30 C0 74 " : "30 C0 ";
    FmFixture f;
    f.channels.push_back(channel("00", body + "75 FF FF"));
    const std::string svg = export_svg(fm_image(f));
    EXPECT_EQ(number_after(svg, "width"), 1600.0);
    // Bars 1, 9 and 17 start the systems, one under the other, and the lane
    // label is repeated in each.
    const std::vector<double> starts = {text_rows(svg, "1")[0], text_rows(svg, "9")[0], text_rows(svg, "17")[0]};
    EXPECT_LT(starts[0], starts[1]);
    EXPECT_LT(starts[1], starts[2]);
    EXPECT_EQ(lane_labels(svg, "MIDI 1  part 1"), 3u);
    // Every system has the same scale, 8 bars to the 1340 pixels of the
    // widest: a bar of the first is as wide as one of the last.
    std::vector<double> widths;
    for (const Box& b : boxes(svg, "2.6"))
        widths.push_back(b.width);
    ASSERT_EQ(widths.size(), 19u);   // the tie joined two bars into one note
    EXPECT_NEAR(widths.front(), 1340.0 / 8 - 1, 0.1);
    EXPECT_NEAR(widths.back(), widths.front(), 0.1);
    EXPECT_NEAR(widths[8], 2 * widths.front() + 1, 0.1);
}

TEST(FmSvg, KeepsTheWidthAndBoundsTheSystemsOfVeryLongMusic)
{
    // 255 x 255 rests of 192 ticks: 65025 bars, about 13 hours at 120 bpm.
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex("60 FF 60 FF 75 C0 61 61 30 30 75 FF FF")}));
    const std::string svg = export_svg(fm_image(f));
    EXPECT_EQ(number_after(svg, "width"), 1600.0);
    const std::size_t systems = lane_labels(svg, "MIDI 1  part 1");
    EXPECT_GT(systems, 100u);
    EXPECT_LE(systems, 150u);
    EXPECT_LT(svg.size(), 2u * 1024 * 1024);
}
}
