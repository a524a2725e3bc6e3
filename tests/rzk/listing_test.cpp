/*
 * Checks the text that list_fm makes from .fm images, along with the command tables and the bar
 * map. Images are put together from hex bytes with fm_image; the listing is then compared as a
 * whole, by channel through channel_text, or by single lines. Two tests hold the command table
 * against the fixture and against the player's table, so a command added to it alone fails here.
 * Offsets in the expected text follow from the layout: the first channel starts at 2064, and a
 * byte added to a stream shifts what comes after it.
 */
#include <gtest/gtest.h>

#include <set>

#include "fm_fixture.h"
#include "output/command_bytes.h"
#include "rzk/bar_map.h"
#include "rzk/channel_walk.h"
#include "rzk/listing.h"
#include "rzk/played_commands.h"

namespace {
// Every command of the table at least once, the default-length forms, a
// 0x6A change, a tie with a command between, repeats (one whose count 0xFF
// and one chorus operand 0xFF are no terminators), and the open items that
// end each channel.
FmFixture every_command()
{
    FmFixture f;
    f.has_title = true;
    f.title = "Demo \"1\"";
    // Numbers 1 and 3 leave a gap, so a voice has to be looked up by its number and not by its
    // place in the table: voice 3 is PIANO.PCM, the second entry.
    f.pcm = {{1, "KICK.PCM"}, {3, "PIANO.PCM"}};
    // The top bit of a note or rest says that no length byte follows: BC is 3C with the default
    // length, F5 is 75. The default is 24 until 6A 0C makes it 12, so B4 and B5 last 12 ticks
    // each. The last 75 has FF FF after it, which ends the channel and is not read as a length.
    f.channels.push_back(from_hex(
        "7C 5A 8C FA 00 00  E6 00 00 FF  7D 00 01 64 00 19 00 02 62 01 02"
        " FE 00 7F 01 E3 0A  71 1C 00  FB 30 00 06 08"
        " 6D FF 70 F8 73 03 78 10 76 0A 00 01 05 06 00 77 7F E4 03"
        " 30 30 74 E5 30 18 75 30 7E 42 FE BC"
        " 30 0C 32 0C 6A 0C B4 B5"
        " 60 FF F5 61 60 02 37 18 61 75 FF FF"));
    // FD carries a counted text, 04 and then the four letters of Kick, which the listing also
    // shows as the channel's name. The closing 24 is a note left without a length.
    f.channels.push_back(from_hex(
        "FE 00 7F 01 E3 0A FD 04 4B 69 63 6B 75 10"
        " 73 01 FC 24 7F 00 7B 01 78 11 70 F0 72 02 01 6D 7A A4 24 FF FF"));
    return f;
}

TEST(FmListing, ListsEveryCommandWithItsTimeAndDecodedOperands)
{
    FmListing listing = list_fm(fm_image(every_command()), "demo.fm");
    EXPECT_TRUE(listing.errors.empty());
    // Bars follow the 6/8 signature at tick 0: a beat is 24 ticks and a bar 144, so 3300 is 22
    // bars plus 132 ticks, written 23:6+12. Channel 2 has no signature of its own, yet tick 40 is
    // 1:2+16, because the signature of channel 1 counts for it too. The repeated rest starts at
    // 192 and lasts 12, so its section is done at 192 + 255 x 12 = 3252, where the next item
    // starts.
    const std::string expected =
        "file      demo.fm (2195 bytes)\n"
        "magic     \"RZKM\"\n"
        "title     \"Demo \\x221\\x22\" (8 bytes)\n"
        "PCM       2 entries (count byte 2)\n"
        "            1 \"KICK.PCM\" at 528\n"
        "            3 \"PIANO.PCM\" at 538\n"
        "channels  2\n"
        "\n"
        "channel 1 at 2064 (entry 0x0081): 86 bytes, 3300 ticks (23:6+12)\n"
        "    offset  bytes                       ticks  bar:beat   item\n"
        "      2064  7c 5a 8c fa 00 00               0  1:1        reverb 90 (8c fa 00 00)\n"
        "      2070  e6 00 00 ff                     0  1:1        chorus 00 00 ff\n"
        "      2074  7d 00 01 64 00 19 00 ..         0  1:1        chorus-row row 1, level 100, parameters 0 25 2 98 1, pairing 2\n"
        "      2085  fe 00                           0  1:1        track 0\n"
        "      2087  7f 01                           0  1:1        key-mode 1\n"
        "      2089  e3 0a                           0  1:1        channel-mode 10\n"
        "      2091  71 1c 00                        0  1:1        tempo 28 (123.2 bpm)\n"
        "      2094  fb 30 00 06 08                  0  1:1        time-signature 6/8\n"
        "      2099  6d ff                           0  1:1        level 255\n"
        "      2101  70 f8                           0  1:1        pan -8\n"
        "      2103  73 03                           0  1:1        voice 3 (\"PIANO.PCM\")\n"
        "      2105  78 10                           0  1:1        envelope 1\n"
        "      2107  76 0a 00 01 05 06 00            0  1:1        voice-extra 0a 00 01 05 06 00 (extra 5 6)\n"
        "      2114  77 7f                           0  1:1        detune 127 (+52.9 cents)\n"
        "      2116  e4 03                           0  1:1        modulation 3\n"
        "      2118  30 30                           0  1:1        note C3 48\n"
        "      2120  74                             48  1:3        tie\n"
        "      2121  e5                             48  1:3        modulation-off\n"
        "      2122  30 18                          48  1:3        note C3 24\n"
        "      2124  75 30                          72  1:4        rest 48\n"
        "      2126  7e 42 fe                      120  1:6        detune -446 (-199.6 cents)\n"
        "      2129  bc                            120  1:6        note C4 24 (default)\n"
        "      2130  30 0c                         144  2:1        note C3 12\n"
        "      2132  32 0c                         156  2:1+12     note D3 12\n"
        "      2134  6a 0c                         168  2:2        default-length 12\n"
        "      2136  b4                            168  2:2        note E3 12 (default)\n"
        "      2137  b5                            180  2:2+12     note F3 12 (default)\n"
        "      2138  60 ff                         192  2:3        repeat 255 times\n"
        "      2140  f5                            192  2:3        rest 12 (default)\n"
        "      2141  61                            204  2:3+12     repeat-end (all passes done at 3252, 23:4+12)\n"
        "      2142  60 02                        3252  23:4+12    repeat 2 times\n"
        "      2144  37 18                        3252  23:4+12    note G3 24\n"
        "      2146  61                           3276  23:5+12    repeat-end (all passes done at 3300, 23:6+12)\n"
        "      2147  75                           3300  23:6+12    rest, open at the end (no length)\n"
        "      2148  ff ff                        3300  23:6+12    end\n"
        "\n"
        "channel 2 at 2160 (entry 0x0087): 35 bytes, 40 ticks (1:2+16), drums, name \"Kick\"\n"
        "    offset  bytes                       ticks  bar:beat   item\n"
        "      2160  fe 00                           0  1:1        track 0\n"
        "      2162  7f 01                           0  1:1        key-mode 1\n"
        "      2164  e3 0a                           0  1:1        channel-mode 10\n"
        "      2166  fd 04 4b 69 63 6b               0  1:1        text \"Kick\"\n"
        "      2172  75 10                           0  1:1        rest 16\n"
        "      2174  73 01                          16  1:1+16     voice 1 (\"KICK.PCM\")\n"
        "      2176  fc 24                          16  1:1+16     drum-pitch 36 (C2)\n"
        "      2178  7f 00                          16  1:1+16     key-mode 0\n"
        "      2180  7b 01                          16  1:1+16     drum-flag 1\n"
        "      2182  78 11                          16  1:1+16     envelope 2\n"
        "      2184  70 f0                          16  1:1+16     pan -16\n"
        "      2186  72 02 01                       16  1:1+16     drum-mode 02 01\n"
        "      2189  6d 7a                          16  1:1+16     level 122\n"
        "      2191  a4                             16  1:1+16     note C2 24 (default)\n"
        "      2192  24                             40  1:2+16     note C2, open at the end (no length)\n"
        "      2193  ff ff                          40  1:2+16     end\n";
    // Comparing the whole text also fixes the column widths, the escaped quotes in the title, and
    // the cut of the 11-byte chorus-row to seven bytes and two dots.
    EXPECT_EQ(listing.text, expected);
}

TEST(FmListing, FixtureHoldsEveryCommandOfTheTable)
{
    Bytes file = fm_image(every_command());
    std::set<std::uint8_t> seen;
    // The starts of the fixture's two channels. The second stays at 2160 only while the first is
    // 80 to 95 bytes long (it is 86); another length needs a new number here.
    for (std::uint32_t start : {2064u, 2160u})
        for (const StreamItem& item : walk_channel(file, start).items)
            if (item.command)
                seen.insert(item.byte);
    for (const CommandInfo* c = command_table_begin(); c != command_table_end(); ++c)
        EXPECT_TRUE(seen.count(c->byte)) << "no " << c->name << " in the fixture";
}

// The player has an entry for every command of the format and for nothing
// else: a new command must be given its place in a playback.
TEST(FmPlayback, KnowsEveryCommandOfTheTableAndNoOtherByte)
{
    // The counter is an int, since a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int byte = 0; byte < 256; ++byte) {
        const bool command = find_command(static_cast<std::uint8_t>(byte)) != nullptr;
        // Comparing the two answers checks both directions at once: a command that the player
        // lacks, and a byte that only the player knows.
        EXPECT_EQ(find_played_command(static_cast<std::uint8_t>(byte)) != nullptr, command)
            << "byte " << byte << (command ? " is a command the player does not know" : " is no command");
    }
}

TEST(FmListing, ChannelThatCannotBeWalkedIsListedUpToTheFault)
{
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex("6D 70 62 01 75 FF FF")}));
    FmListing listing = list_fm(fm_image(f), "bad.fm");
    ASSERT_EQ(listing.errors, std::vector<std::string>{"channel 1 at 2064: unknown command byte 0x62 at offset 2072"});
    // The fault also takes a line in the text, in the place of the item that could not be read and
    // after those that could.
    EXPECT_NE(listing.text.find("      2070  6d 70                           0  1:1        level 112\n"
                                "      2072  ! unknown command byte 0x62 at offset 2072\n"),
              std::string::npos)
        << listing.text;
}

// The lines of channel `n` (1-based) of a listing, its header line first.
std::string channel_text(const std::string& listing, int n)
{
    // The newline in front keeps the search to the start of a line, and the " at " behind the
    // number keeps channel 1 from matching channel 10.
    std::string::size_type first = listing.find("\nchannel " + std::to_string(n) + " at ");
    std::string::size_type end = listing.find("\nchannel " + std::to_string(n + 1) + " at ");
    if (first == std::string::npos)
        return std::string();
    // Starts after the leading newline and stops before the one found at end, so the last item
    // keeps its own newline and the blank line between channels is left out. For the last channel
    // end is npos, and everything to the end of the text is returned.
    return listing.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
}

TEST(FmListing, TimesRepeatSectionsWithoutPlayingThem)
{
    // A section that changes the default length in its first pass, inside one
    // that repeats it (its second pass starts with the new length); a stray
    // 0x61; a count of 0; then 255 x 255 x 255 x 255 passes, which a
    // playback pass by pass could not list.
    FmFixture f;
    // The first inner pass takes 24 + 12 = 36 ticks. Passes two and three start with length 12 and
    // take 24 each, so the inner section is done at 84, and one more note makes 96. The second
    // outer pass takes 3 x 24 + 12 = 84, which gives 180. The stray 61 adds no time, and the
    // section with count 0 is timed as played once, from 244 to 260.
    f.channels.push_back(concat(
        {preamble_hex(), from_hex("60 02 60 03 B0 6A 0C B0 61 B0 61 30 30 61 30 10 60 00 30 10 61 FF FF")}));
    f.channels.push_back(concat({preamble_hex(), from_hex("60 FF 60 FF 60 FF 60 FF B0 61 61 61 61 30 30 FF FF")}));
    FmListing listing = list_fm(fm_image(f), "repeats.fm");
    EXPECT_TRUE(listing.errors.empty()) << testing::PrintToString(listing.errors);
    EXPECT_EQ(channel_text(listing.text, 1),
              "channel 1 at 2064 (entry 0x0081): 29 bytes, 260 ticks (2:2+20)\n"
              "    offset  bytes                       ticks  bar:beat   item\n"
              "      2064  fe 00                           0  1:1        track 0\n"
              "      2066  7f 01                           0  1:1        key-mode 1\n"
              "      2068  e3 0a                           0  1:1        channel-mode 10\n"
              "      2070  60 02                           0  1:1        repeat 2 times\n"
              "      2072  60 03                           0  1:1        repeat 3 times\n"
              "      2074  b0                              0  1:1        note C3 24 (default)\n"
              "      2075  6a 0c                          24  1:1+24     default-length 12\n"
              "      2077  b0                             24  1:1+24     note C3 12 (default)\n"
              "      2078  61                             36  1:1+36     repeat-end (all passes done at 84, 1:2+36)\n"
              "      2079  b0                             84  1:2+36     note C3 12 (default)\n"
              "      2080  61                             96  1:3        repeat-end (all passes done at 180, 1:4+36)\n"
              "      2081  30 30                         180  1:4+36     note C3 48\n"
              "      2083  61                            228  2:1+36     repeat-end (closes no repeat)\n"
              "      2084  30 10                         228  2:1+36     note C3 16\n"
              "      2086  60 00                         244  2:2+4      repeat 0 times\n"
              "      2088  30 10                         244  2:2+4      note C3 16\n"
              "      2090  61                            260  2:2+20     repeat-end (all passes done at 260, 2:2+20)\n"
              "      2091  ff ff                         260  2:2+20     end\n");
    // 255^4 x 24 ticks, then a half note.
    EXPECT_NE(listing.text.find("channel 2 at 2096 (entry 0x0083): 23 bytes, 101478015048 ticks (528531329:2+24)\n"),
              std::string::npos)
        << listing.text;
    // The outermost repeat-end shows the time at which it is first reached, after 255^3 x 24 =
    // 397953000 ticks, and then the time after all of its passes.
    EXPECT_NE(listing.text.find("      2114  61                      397953000  2072672:4+24 repeat-end (all passes "
                                "done at 101478015000, 528531329:1+24)\n"),
              std::string::npos);
}

TEST(FmListing, ItemsPastTheTickLimitShowNoTime)
{
    // 255^6 passes of a quarter note: more than 2^40 ticks.
    FmFixture f;
    // Four levels give 101478015000 ticks, but five give 255^5 x 24 = 25876893825000, already past
    // 2^40 = 1099511627776. The limit is therefore crossed at the fifth repeat-end, whose own
    // first time can still be shown.
    f.channels.push_back(
        concat({preamble_hex(), from_hex("60 FF 60 FF 60 FF 60 FF 60 FF 60 FF B0 61 61 61 61 61 61 30 30 FF FF")}));
    FmListing listing = list_fm(fm_image(f), "long.fm");
    EXPECT_EQ(listing.errors, std::vector<std::string>{"channel 1 at 2064: plays longer than 1099511627776 ticks; the "
                                                       "items after that show no time"});
    EXPECT_NE(listing.text.find("channel 1 at 2064 (entry 0x0081): 29 bytes, more than 1099511627776 ticks\n"),
              std::string::npos)
        << listing.text;
    // The fifth section ends past the limit: no time for its end or after.
    EXPECT_NE(listing.text.find("      2087  61                      101478015000  528531329:1+24 repeat-end\n"
                                "      2088  61                              -  -          repeat-end\n"
                                "      2089  30 30                           -  -          note C3 48\n"),
              std::string::npos);
}

TEST(FmListing, BytesThatSeveralChannelsShareAreListedOnce)
{
    // Channel 2 starts where channel 1 does, channel 3 sixteen bytes in.
    FmFixture f;
    // Three preamble items, seven notes and the end make the 11 items expected for channel 2.
    // Sixteen bytes in lies 39 30, the start of an item, so channel 3 counts two notes and the
    // end.
    f.channels.push_back(concat({preamble_hex(), from_hex("30 30 32 30 34 30 35 30 37 30 39 30 3B 30 FF FF")}));
    f.channels.push_back(from_hex("FF FF"));
    f.channels.push_back(from_hex("FF FF"));
    Bytes file = fm_image(f);
    // Channel entries are two bytes each from offset 16, in units of 16 bytes. Changing the low
    // bytes is enough because the high bytes are all 0: channels 1 and 2 now both hold 0x0081, and
    // channel 3 holds 0x0082, one unit further.
    file[18] = file[16];
    file[20] = static_cast<std::uint8_t>(file[16] + 1);
    FmListing listing = list_fm(file, "shared.fm");
    EXPECT_TRUE(listing.errors.empty()) << testing::PrintToString(listing.errors);
    EXPECT_EQ(channel_text(listing.text, 2),
              "channel 2 at 2064 (entry 0x0081): 22 bytes, 336 ticks (2:4)\n"
              "    offset  bytes                       ticks  bar:beat   item\n"
              "      2064  ~ 11 items in bytes listed above, to offset 2084\n");
    EXPECT_EQ(channel_text(listing.text, 3),
              "channel 3 at 2080 (entry 0x0082): 6 bytes, 96 ticks (1:3)\n"
              "    offset  bytes                       ticks  bar:beat   item\n"
              "      2080  ~ 3 items in bytes listed above, to offset 2084\n");
}

TEST(FmListing, SignaturesPlayedTooOftenLeaveTheBarsOut)
{
    // A time signature in every one of 255^4 passes: more than a playback keeps.
    FmFixture f;
    // The playback would need 255^4 = 4228250625 signature events, far over its limit of 1114112.
    // The tick total stays under 2^40, so only the bars are lost: the tick column keeps its
    // numbers and the bar column shows a dash.
    f.channels.push_back(concat({preamble_hex(), from_hex("60 FF 60 FF 60 FF 60 FF FB 30 00 03 02 B0 61 61 61 61 FF FF")}));
    FmListing listing = list_fm(fm_image(f), "bars.fm");
    EXPECT_EQ(listing.errors,
              std::vector<std::string>{"channel 1 at 2064: no bar numbers are shown: the playback is too long to render: "
                                       "more than 1114112 notes, events and text bytes, repeats unrolled"});
    EXPECT_NE(listing.text.find("      2083  b0                              0  -          note C3 24 (default)\n"),
              std::string::npos)
        << listing.text;
    EXPECT_NE(listing.text.find("101478015000 ticks (-)\n"), std::string::npos);
}

ChannelPlayback with_signatures(std::vector<std::pair<std::uint64_t, std::pair<int, int>>> signatures)
{
    // Holds nothing but time signatures. value takes the numerator and value2 the denominator, so
    // {96, {3, 4}} stands for 3/4 from tick 96.
    ChannelPlayback play;
    for (const auto& s : signatures) {
        PlayedEvent e;
        e.kind = PlayedKind::TimeSignature;
        e.time = s.first;
        e.value = s.second.first;
        e.value2 = s.second.second;
        play.events.push_back(e);
    }
    return play;
}

TEST(FmBarMap, CountsBarsByTheSignaturesInForce)
{
    // 4/4 until tick 96, half way through bar 1; 3/4 from there starts bar 2;
    // a denominator byte of 0 (an exponent of 8 or more) is passed over; 3/128
    // has beats of 1.5 ticks.
    BarMap map = build_bar_map({with_signatures({{96, {3, 4}}, {240, {5, 0}}}),
                                with_signatures({{384, {3, 128}}})});
    // A whole note is 192 ticks, so a beat of 3/128 is 192 / 128 = 1.5. From 384 on, beats start
    // at 384, 385.5 and 387, and bar 5 at 388.5. Tick 386 is half a tick into beat 2 and is
    // written 4:2+0: the fraction is cut off, but the plus sign shows that the tick is not exactly
    // on the beat.
    const struct {
        std::uint64_t time;
        const char* text;
    } cases[] = {{0, "1:1"}, {95, "1:2+47"}, {96, "2:1"}, {239, "2:3+47"}, {240, "3:1"},
                 {384, "4:1"}, {385, "4:1+1"}, {386, "4:2+0"}, {388, "4:3+1"}, {389, "5:1+0"}};
    for (const auto& c : cases)
        EXPECT_EQ(format_bar_position(map, c.time), c.text) << "at " << c.time;
    // Bars of 3/128 are 4.5 ticks long: bar 5 starts at 388.5, shown at 388.
    auto lines = bar_lines(map, 392);
    // Bar 6 would start at 388.5 + 4.5 = 393, past the 392 asked for, so the list ends with bar 5.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {{0, 1}, {96, 2}, {240, 3}, {384, 4}, {388, 5}};
    EXPECT_EQ(lines, expected);
}
}
