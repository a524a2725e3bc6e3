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

Bytes channel(const std::string& track_index, const std::string& body)
{
    return concat({from_hex("FE " + track_index + " 7F 01 E3 0A"), from_hex(body)});
}

TEST(FmSvg, LabelsLanesWithPartsVoicesDrumsAndPitches)
{
    FmFixture f;
    f.has_title = true;
    f.title = "A&B";
    f.pcm = {{0x06, "TOM.PCM"}};
    // Three bars of 4/4 in three notes from C3 to E3; a part "<Bass" of two
    // chord voices (track index 1) reaching from C2 to C4; a drum channel
    // whose pitch group stands for key 48.
    f.channels.push_back(channel("00", "30 C0 32 C0 34 C0 75 FF FF"));
    f.channels.push_back(channel("01", "FD 05 3C 42 61 73 73 24 30 3C 30 75 FF FF"));
    f.channels.push_back(channel("01", "28 30 75 FF FF"));
    f.channels.push_back(channel("02", "72 02 01 73 06 FC 24 7F 00 7B 01 78 12 70 00 B0 F5 B0 75 FF FF"));
    const std::string svg = export_svg(fm_image(f));

    EXPECT_EQ(number_after(svg, "width"), 1600.0);
    EXPECT_NE(svg.find(">A&amp;B</text>"), std::string::npos);
    for (const char* label : {"1", "2 &lt;Bass voice 1", "3 &lt;Bass voice 2", "4 Hi-Mid Tom \\(TOM.PCM\\)"})
        EXPECT_EQ(lane_labels(svg, label), 1u) << label;
    // The pitch axis: the C of each octave in a lane's range (C3 to E3, C2 to
    // C4), or the lowest note of a lane within an octave (E2).
    const std::pair<const char*, std::size_t> marks[] = {{"C2", 1}, {"C3", 2}, {"C4", 1}, {"E2", 1}, {"E3", 0}};
    for (const auto& m : marks)
        EXPECT_EQ(count(svg, std::string("text-anchor=\"end\" fill=\"#707070\">") + m.first + "</text>"), m.second)
            << m.first;
    // A colour for each part, so chord voices share theirs; one rectangle a note.
    EXPECT_EQ(count(svg, "<g fill="), 4u);
    EXPECT_EQ(count(svg, "<g fill=\"hsl(137,65%,42%)\">"), 2u);
    EXPECT_EQ(count(svg, "height=\"2.5\"/>") + count(svg, "height=\"8\"/>"), 8u);
    // The legend names the parts.
    EXPECT_EQ(count(svg, ">&lt;Bass</text>"), 1u);
    // One system of the three bars the music lasts.
    EXPECT_EQ(text_rows(svg, "1").size(), 2u);   // the bar and the label of lane 1
    EXPECT_EQ(text_rows(svg, "3").size(), 1u);
    EXPECT_EQ(text_rows(svg, "4").size(), 0u);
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
    EXPECT_EQ(lane_labels(svg, "1"), 3u);
    // Every system has the same scale, 8 bars to the 1340 pixels of the
    // widest: a bar of the first is as wide as one of the last.
    std::regex note("<rect x=\"([0-9.]+)\" y=\"[0-9.]+\" width=\"([0-9.]+)\" height=\"2.5\"/>");
    std::vector<double> widths;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), note); it != std::sregex_iterator(); ++it)
        widths.push_back(std::stod((*it)[2]));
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
    const std::size_t systems = lane_labels(svg, "1");
    EXPECT_GT(systems, 100u);
    EXPECT_LE(systems, 150u);
    EXPECT_LT(svg.size(), 2u * 1024 * 1024);
}
}
