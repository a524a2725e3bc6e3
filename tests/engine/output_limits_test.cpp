// The limits of the file format: 128 channels, channel starts below 1 MB,
// and the PCM table's 128 pointers and 1280 bytes of entries.
#include <gtest/gtest.h>

#include "engine_support.h"

namespace {
TrackBuilder chord_of(int notes)
{
    TrackBuilder t;
    for (int i = 0; i < notes; ++i)
        t.event(0, {0x90, 20 + i, 100});
    for (int i = 0; i < notes; ++i)
        t.event(i == 0 ? 48 : 0, {0x80, 20 + i, 0});
    return t.end();
}

TEST(ChannelLimit, OneHundredTwentyEightChannelsFit)
{
    std::vector<TrackBuilder> tracks = {chord_of(46), chord_of(46), chord_of(36)};
    Converted out = convert(file_of(tracks));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(channels_of(out.image).size(), 128u);
    EXPECT_EQ(out.console, progress(1, tracks[0]) + std::string(46, '.') + "\n" + progress(2, tracks[1]) +
                               std::string(46, '.') + "\n" + progress(3, tracks[2]) + std::string(36, '.') +
                               "\n\n128 Channels in FM File\n");
}

TEST(ChannelLimit, TheHundredTwentyNinthEndsTheConversion)
{
    std::vector<TrackBuilder> tracks = {chord_of(46), chord_of(46), chord_of(37)};
    Converted out = convert(file_of(tracks));
    EXPECT_TRUE(out.fatal);
    EXPECT_EQ(out.console, progress(1, tracks[0]) + std::string(46, '.') + "\n" + progress(2, tracks[1]) +
                               std::string(46, '.') + "\n" + progress(3, tracks[2]) + std::string(37, '.') +
                               "ERROR! Too many channels in RZK file!\n(more than 128)\n");
}

// A note held for `pieces` tied 192-tick pieces and 100 ticks more (division
// 48): a stream of 17 + 3 x pieces bytes.
TrackBuilder long_note(std::uint32_t pieces)
{
    TrackBuilder t;
    return t.event(0, {0x90, 60, 100}).event(pieces * 192 + 100, {0x80, 60, 0}).end();
}

TrackBuilder short_note()
{
    TrackBuilder t;
    return t.event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0}).end();
}

// Channels 1 to 18 take 57024 bytes each from 2064 on, so channel 19 starts
// at 1028496; its length decides where channel 20 starts.
std::vector<TrackBuilder> tracks_up_to_a_megabyte(std::uint32_t pieces_of_19th)
{
    std::vector<TrackBuilder> tracks(18, long_note(19000));
    tracks.push_back(long_note(pieces_of_19th));
    tracks.push_back(short_note());
    return tracks;
}

TEST(SizeLimit, AChannelMayStartAtTheLastSixteenByteUnit)
{
    // Channel 19 ends at 1048559: channel 20 starts at 1048560 (entry FF FF).
    Converted out = convert(file_of(tracks_up_to_a_megabyte(6682)));
    ASSERT_FALSE(out.fatal) << out.console.substr(out.console.size() > 300 ? out.console.size() - 300 : 0);
    EXPECT_EQ(to_hex(slice(out.image, 16 + 2 * 18, 4)), "19 FB FF FF");
    EXPECT_EQ(out.image.size(), 1048577u);
    EXPECT_EQ(to_hex(slice(out.image, 1048560, 17)), "FE 12 7F 01 E3 0A 6D 77 73 05 78 11 3C 30 75 FF FF");
    const std::string tail = "\n\n20 Channels in FM File\n";
    EXPECT_EQ(out.console.substr(out.console.size() - tail.size()), tail);
}

TEST(SizeLimit, AChannelAtOneMegabyteEndsTheConversion)
{
    // Channel 19 ends at 1048568: channel 20 would start at 1048576.
    std::vector<TrackBuilder> tracks = tracks_up_to_a_megabyte(6685);
    Converted out = convert(file_of(tracks));
    EXPECT_TRUE(out.fatal);
    const std::string tail = ".\n" + progress(20, tracks[19]) + "ERROR! Too large RZK file! (more than 1MB)\n";
    ASSERT_GE(out.console.size(), tail.size());
    EXPECT_EQ(out.console.substr(out.console.size() - tail.size()), tail);
}

// Track 2 with a note held for 19326 tied pieces and 100 ticks, then a name
// one tick later: 13 + 3 x 19326 + 1 + 1 bytes of note and rest, 1 for the
// name's wait, FD, the count, the text and 75, and the terminator.
Bytes budget_file(const std::string& name)
{
    TrackBuilder second;
    second.event(0, {0x90, 60, 100}).event(19326 * 192 + 100, {0x80, 60, 0}).meta_text(1, 0x03, name).end();
    return file_of({TrackBuilder().end(), second});
}

TEST(SlotBudget, AStreamMayFillSlotZeroExactly)
{
    Converted out = convert(budget_file("X"));
    ASSERT_FALSE(out.fatal) << out.console.substr(0, 200);
    std::vector<Bytes> channels = channels_of(out.image);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].size(), 58000u);
    EXPECT_EQ(to_hex(slice(channels[0], 57991, 9)), "64 75 01 FD 01 58 75 FF FF");
}

TEST(SlotBudget, OneByteMoreEndsTheConversion)
{
    Converted out = convert(budget_file("XY"));
    EXPECT_TRUE(out.fatal);
    const std::string tail = "Too long track! Memory over. #0\n";
    ASSERT_GE(out.console.size(), tail.size());
    EXPECT_EQ(out.console.substr(out.console.size() - tail.size()), tail);
}

// Programs 0 to count - 1 played one after the other, program p with PCM
// number 10 + p.
Configuration many_voices(int count)
{
    Configuration config = test_config();
    for (int p = 0; p < count; ++p) {
        config.programs.rows[static_cast<std::size_t>(p)] = config.programs.rows[0];
        config.programs.rows[static_cast<std::size_t>(p)].pcm_number = static_cast<std::int16_t>(10 + p);
    }
    return config;
}

TrackBuilder& play_each_program(TrackBuilder& t, int count)
{
    for (int p = 0; p < count; ++p)
        t.event(0, {0xC0, p}).event(0, {0x90, 60, 100}).event(1, {0x80, 60, 0});
    return t;
}

TrackBuilder each_program(int count)
{
    TrackBuilder t;
    return play_each_program(t, count).end();
}

TEST(PcmLimit, EntriesMayFillTheAreaExactly)
{
    // 91 names of 12 characters and one of 4: 91 x 14 + 6 = 1280 bytes.
    Configuration config = many_voices(92);
    for (int n = 10; n < 101; ++n)
        config.pcm_files.name[static_cast<std::size_t>(n)] = "ABCDEFGH.PCM";
    config.pcm_files.name[101] = "X.PC";
    Converted out = convert(file_of({each_program(92)}), config);
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(out.image.at(9), 92);
    EXPECT_EQ(to_hex(slice(out.image, 272 + 2 * 90, 6)), "FC 06 0A 07 FF FF");
    EXPECT_EQ(to_hex(slice(out.image, 1788, 21)), to_hex(concat({from_hex("64"), ascii("ABCDEFGH.PCM"),
                                                                from_hex("00 65"), ascii("X.PC"), from_hex("00 FF")})));
}

TEST(PcmLimit, OneByteMoreEndsTheConversion)
{
    Configuration config = many_voices(92);
    for (int n = 10; n < 101; ++n)
        config.pcm_files.name[static_cast<std::size_t>(n)] = "ABCDEFGH.PCM";
    config.pcm_files.name[101] = "X.PCM";
    TrackBuilder track = each_program(92);
    Converted out = convert(file_of({track}), config);
    EXPECT_TRUE(out.fatal);
    EXPECT_EQ(out.console, progress(1, track) + ".\nERROR! Too many PCM files in RZK file!\n");
}

TEST(PcmLimit, NamesEndAtTheirFirstZeroByte)
{
    // A 0x00 inside the name would end the entry early for a reader, which
    // then finds the rest where the next entry should be.
    Configuration config = many_voices(2);
    config.pcm_files.name[10] = std::string("A.PCM\0B.PCM", 11);
    config.pcm_files.name[11] = "C.PCM";
    Converted out = convert(file_of({each_program(2)}), config);
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(to_hex(slice(out.image, 272, 6)), "10 02 17 02 FF FF");
    EXPECT_EQ(to_hex(slice(out.image, 528, 15)),
              to_hex(concat({from_hex("0A"), ascii("A.PCM"), from_hex("00 0B"), ascii("C.PCM"), from_hex("00 FF")})));
}

TEST(PcmLimit, LongerNamesAreCutToTwelveCharacters)
{
    // Cut, 91 names of 20 characters fill 1274 bytes like names of 12; whole,
    // they would need 2002.
    Configuration config = many_voices(91);
    for (int n = 10; n < 101; ++n)
        config.pcm_files.name[static_cast<std::size_t>(n)] = "ABCDEFGH.PCMIJKLMNOP";
    Converted out = convert(file_of({each_program(91)}), config);
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(to_hex(slice(out.image, 528, 16)),
              to_hex(concat({from_hex("0A"), ascii("ABCDEFGH.PCM"), from_hex("00 0B 41")})));
    EXPECT_EQ(to_hex(slice(out.image, 528 + 90 * 14, 16)),
              to_hex(concat({from_hex("64"), ascii("ABCDEFGH.PCM"), from_hex("00 FF FF")})));
}

// Drum key 36 of set 0 uses PCM 200: with the programs it makes one more.
TrackBuilder programs_and_a_drum(int programs)
{
    TrackBuilder t;
    return play_each_program(t, programs).event(0, {0x99, 36, 100}).event(1, {0x89, 36, 0}).end();
}

Configuration voices_and_drum(int programs)
{
    Configuration config = many_voices(programs);
    config.drums.sets[0].keys[36].pcm_number = 200;
    config.drums.sets[0].keys[36].envelope = 3;
    return config;
}

TEST(PcmLimit, OneHundredTwentyEightNumbersFit)
{
    Converted out = convert(file_of({programs_and_a_drum(127)}), voices_and_drum(127));
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(out.image.at(9), 128);
    // Empty names: every entry is its number and a zero byte.
    EXPECT_EQ(to_hex(slice(out.image, 272 + 2 * 127, 2)), "0E 03");
    EXPECT_EQ(to_hex(slice(out.image, 528 + 2 * 126, 6)), "88 00 C8 00 FF FF");
}

TEST(PcmLimit, OneHundredTwentyNineNumbersEndTheConversion)
{
    TrackBuilder track = programs_and_a_drum(128);
    Converted out = convert(file_of({track}), voices_and_drum(128));
    EXPECT_TRUE(out.fatal);
    const std::string tail = ".\nERROR! Too many PCM files in RZK file!\n";
    ASSERT_GE(out.console.size(), tail.size());
    EXPECT_EQ(out.console.substr(out.console.size() - tail.size()), tail);
}
}
