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

double width_of(const std::string& svg)
{
    std::smatch m;
    EXPECT_TRUE(std::regex_search(svg, m, std::regex("width=\"([0-9.]+)\"")));
    return std::stod(m[1]);
}

TEST(FmSvg, DrawsOneLanePerChannelWithNotesBarsAndNames)
{
    FmFixture f;
    f.has_title = true;
    f.title = "A&B";
    // Three bars of 4/4 in three notes, then a named channel, then a drum.
    f.channels.push_back(concat({preamble_hex(), from_hex("30 C0 32 C0 34 C0 75 FF FF")}));
    f.channels.push_back(concat({preamble_hex(), from_hex("FD 05 3C 42 61 73 73 75 30 B0 75 FF FF")}));
    f.channels.push_back(concat({preamble_hex(), from_hex("72 02 01 A4 F5 A4 75 FF FF")}));
    std::string svg = export_svg(fm_image(f));
    EXPECT_EQ(count(svg, "<g fill="), 3u);
    EXPECT_EQ(count(svg, "height=\"3\""), 6u);   // the notes
    std::regex bar_line("M[0-9.]+ [0-9]+V[0-9]+");
    EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), bar_line), std::sregex_iterator()), 3);
    EXPECT_NE(svg.find(">A&amp;B</text>"), std::string::npos);
    EXPECT_NE(svg.find(">2 &lt;Bass</text>"), std::string::npos);
    EXPECT_NE(svg.find(">3 (drums)</text>"), std::string::npos);
    // 16 pixels to the quarter, a pixel of gap after each note; 12 quarters
    // after the labels.
    EXPECT_NE(svg.find("<rect x=\"180.0\" y=\"59.0\" width=\"63.0\""), std::string::npos) << svg;
    EXPECT_EQ(width_of(svg), 180.0 + 12 * 16 + 10);
}

TEST(FmSvg, CapsTheWidthOfLongMusic)
{
    // 255 x 255 rests of 192 ticks: about 13 hours at 120 bpm.
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex("60 FF 60 FF 75 C0 61 61 30 30 75 FF FF")}));
    std::string svg = export_svg(fm_image(f));
    EXPECT_LE(width_of(svg), 180.0 + 16000 + 10);
    EXPECT_GT(width_of(svg), 180.0 + 15000);
    // 65025 bars, drawn no closer than 3 pixels.
    std::regex bar_line("M[0-9.]+ [0-9]+V[0-9]+");
    auto lines = std::distance(std::sregex_iterator(svg.begin(), svg.end(), bar_line), std::sregex_iterator());
    EXPECT_GT(lines, 4000);
    EXPECT_LE(lines, 16000 / 3 + 1);
}
}
