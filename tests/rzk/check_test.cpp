/*
 * Holds check_fm to the exact list of messages it gives for a file image. Images are built from an
 * FmFixture by fm_image; sound ones must give an empty list. The broken ones start from
 * sound_fixture and are changed before the image is laid out, after it, or both, and must give
 * their own messages and no others. The offsets in the expected texts follow from the layout of
 * sound_fixture, so a change there changes them too.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fm_fixture.h"
#include "output/file_layout.h"
#include "rzk/fm_check.h"

namespace {
// Channel 1 at 2064 (13 bytes, ends at 2077), channel 2 at 2080 (14 bytes,
// ends at 2094); PCM 3 "A.PCM" at 528 and 17 "B.PCM" at 535, ending at 542.
FmFixture sound_fixture()
{
    // The preamble takes 6 bytes, so the first channel's body starts at 2070. A PCM entry is a
    // number byte, the name and a 0x00: 1 + 5 + 1 = 7 bytes, from 528 to 535.
    FmFixture f;
    f.has_title = true;
    f.title = "T";
    f.pcm = {{3, "A.PCM"}, {17, "B.PCM"}};
    f.channels.push_back(concat({preamble_hex(), from_hex("6D 70 30 30 75 FF FF")}));
    f.channels.push_back(concat({preamble_hex(), from_hex("FD 02 41 42 75 30 FF FF")}));
    return f;
}

// Writes the low byte first, as the tables store their values. at() throws if a case names an
// offset outside the image.
void set_u16(Bytes& file, std::size_t offset, std::uint16_t value)
{
    file.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
    file.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// The first channel with `body` after its preamble in place of the sound one.
std::function<void(FmFixture&)> first_channel(const std::string& body)
{
    // The body is captured by copy, as the returned function runs long after the argument is gone.
    // Since it edits the fixture, fm_image still places the second channel after the new first
    // one.
    return [body](FmFixture& f) { f.channels[0] = concat({preamble_hex(), from_hex(body)}); };
}

// One way to break the sound file. Either edit may be nullptr, which leaves the function empty and
// the step out.
struct BrokenCase {
    const char* what;
    // Runs before fm_image, for changes the layout should follow, such as a longer stream.
    std::function<void(FmFixture&)> edit_fixture;
    // Runs on the finished bytes, for changes that must contradict the layout, such as a wrong
    // table entry.
    std::function<void(Bytes&)> edit_image;
    // The whole expected list, in the order check_fm gives it.
    std::vector<std::string> problems;
};

TEST(FmCheck, SoundFilesHaveNoProblems)
{
    EXPECT_EQ(check_fm(fm_image(sound_fixture())), std::vector<std::string>{});

    FmFixture bare;   // no channel, no PCM entry, no title: an untouched header
    EXPECT_EQ(check_fm(fm_image(bare)), std::vector<std::string>{});

    FmFixture long_title;   // a 255-byte title takes offset 2063
    long_title.has_title = true;
    long_title.title = std::string(255, 'x');
    // The title ends right at the 16-byte boundary, so the channel starts at 2064 with no gap.
    long_title.channels.push_back(concat({preamble_hex(), from_hex("75 FF FF")}));
    EXPECT_EQ(check_fm(fm_image(long_title)), std::vector<std::string>{});

    FmFixture full;   // 128 channels leave no FF FF in the channel table
    for (int i = 0; i < 128; ++i)
        full.channels.push_back(concat({preamble_hex(), from_hex("B0 75 FF FF")}));
    // The 128 two-byte entries fill offsets 16 to 271, right up to the PCM pointers at 272, so the
    // table has to end by its size alone.
    EXPECT_EQ(check_fm(fm_image(full)), std::vector<std::string>{});
}

TEST(FmCheck, AcceptsTheHeaderTheConverterWrites)
{
    // Ties the converter to the checker: a header written from a default layout must meet the same
    // rules as the fixtures.
    OutputWriter out;
    OutputLayout layout;
    write_header(out, layout);
    EXPECT_EQ(check_fm(out.bytes), std::vector<std::string>{});
}

TEST(FmCheck, ReportsEachKindOfBrokenFile)
{
    // Channel table entries, from offset 16, count in units of 16 bytes: 0x80 is 2048 and 0x200 is
    // 8192. PCM pointers, from offset 272, are plain file offsets. In the overlapping case the
    // moved entry points at 2080, where the first stream holds 75 FF FF; that is a sound stream in
    // itself, so the overlap is all there is to report.
    const BrokenCase cases[] = {
        {"short file", nullptr, [](Bytes& b) { b.resize(2000); },
         {"file is 2000 bytes, shorter than the 2063-byte header"}},
        {"magic", nullptr, [](Bytes& b) { b[3] = 'X'; }, {"magic is \"RZKX\", not \"RZKM\""}},
        {"fixed header byte", nullptr, [](Bytes& b) { b[5] = 0x1D; }, {"header byte at offset 5 is 0x1D, not 0x1C"}},
        {"title offset field", nullptr, [](Bytes& b) { b[11] = 0x11; },
         {"header byte at offset 11 is 0x11, not 0x10"}},
        {"channel inside the header", nullptr, [](Bytes& b) { set_u16(b, 16, 0x80); },
         {"channel 1 at 2048: starts inside the header (the first channel starts at 2064)"}},
        {"channel past the end", nullptr, [](Bytes& b) { set_u16(b, 18, 0x200); },
         {"channel 2 at 8192: starts past the end of the file (2094 bytes)"}},
        {"channels out of order", nullptr,
         [](Bytes& b) {
             // Swaps the two entries: 0x82 is 2080 and 0x81 is 2064. Each channel is then out of
             // place in its own way, hence two messages.
             set_u16(b, 16, 0x82);
             set_u16(b, 18, 0x81);
         },
         {"channel 1 at 2080: should start at 2064, the next 16-byte boundary after what precedes it (which ends "
          "at 2063)",
          "channel 2 at 2064: does not start after the channel before it, at 2080"}},
        {"channels overlapping", first_channel("6D 70 30 30 75 10 75 10 75 10 75 FF FF"),
         [](Bytes& b) { set_u16(b, 18, 0x82); },
         {"channel 2 at 2080: overlaps what precedes it, which ends at 2083"}},
        {"gap before a channel", nullptr,
         [](Bytes& b) {
             // Sixteen bytes put in at 2080 move the second channel to 2096, which is entry 0x83.
             // Without the new entry the table would point at the zeros instead.
             b.insert(b.begin() + 2080, 16, 0x00);
             set_u16(b, 18, 0x83);
         },
         {"channel 2 at 2096: should start at 2080, the next 16-byte boundary after what precedes it (which ends "
          "at 2077)"}},
        {"entry after the end of the channel table", nullptr, [](Bytes& b) { set_u16(b, 22, 0x81); },
         {"channel table entry 4 is 0x0081, after the end of the table (entry 3 is 0xFFFF)"}},
        {"no terminator", nullptr, [](Bytes& b) { b.pop_back(); },
         {"channel 2 at 2080: the stream runs past the end of the file without its terminator FF FF"}},
        {"0xFF without its second 0xFF", nullptr, [](Bytes& b) { b.back() = 0x00; },
         {"channel 2 at 2080: 0xFF at offset 2092 is not followed by 0xFF"}},
        {"unknown command", first_channel("62 70 30 30 75 FF FF"), nullptr,
         {"channel 1 at 2064: unknown command byte 0x62 at offset 2070"}},
        {"repeat end alone", first_channel("61 6D 70 30 30 75 FF FF"), nullptr,
         {"channel 1 at 2064: repeat end 0x61 at offset 2070 without a repeat 0x60"}},
        {"repeat not closed", first_channel("60 02 75 C0 30 30 75 FF FF"), nullptr,
         {"channel 1 at 2064: repeat 0x60 at offset 2070 is not closed before the terminator"}},
        {"repeat count 0", first_channel("60 00 75 C0 61 30 30 75 FF FF"), nullptr,
         {"channel 1 at 2064: repeat count 0 at offset 2070"}},
        {"length 0", first_channel("6D 70 30 00 75 FF FF"), nullptr,
         {"channel 1 at 2064: length 0 at offset 2072 outside 1 to 192"}},
        {"length 193", first_channel("6D 70 30 C1 75 FF FF"), nullptr,
         {"channel 1 at 2064: length 193 at offset 2072 outside 1 to 192"}},
        {"default length without its item", first_channel("6A 0C 30 0C 75 FF FF"), nullptr,
         {"channel 1 at 2064: default length 0x6A at offset 2070 is not followed by a note or rest with the "
          "default length"}},
        {"default length 0", first_channel("6A 00 B0 75 FF FF"), nullptr,
         {"channel 1 at 2064: default length 0 at offset 2070 outside 1 to 96"}},
        {"default length 97", first_channel("6A 61 B0 75 FF FF"), nullptr,
         {"channel 1 at 2064: default length 97 at offset 2070 outside 1 to 96"}},
        {"PCM count", nullptr, [](Bytes& b) { b[9] = 3; },
         {"PCM count at offset 9 is 3, but the pointer table holds 2 pointers"}},
        {"PCM pointer outside the area", nullptr, [](Bytes& b) { set_u16(b, 272, 256); },
         {"PCM pointer 1 (256): outside the PCM area (528 to 1807)"}},
        {"PCM pointer not at the next entry", nullptr, [](Bytes& b) { set_u16(b, 274, 536); },
         {"PCM pointer 2 (536): does not point at the entry after the one before it, which is at 535"}},
        {"PCM numbers not ascending", [](FmFixture& f) { f.pcm = {{17, "B.PCM"}, {3, "A.PCM"}}; }, nullptr,
         {"PCM pointer 2 (535): PCM number 3 does not ascend from 17"}},
        {"PCM name too long", [](FmFixture& f) { f.pcm = {{3, "ABCDEFGHI.PCM"}}; }, nullptr,
         {"PCM pointer 1 (528): the name of PCM 3 has 13 characters, more than 12"}},
        {"PCM name without its 0x00",
         [](FmFixture& f) { f.pcm = {{3, "A.PCM"}}; },
         [](Bytes& b) { std::fill(b.begin() + 529, b.begin() + 1808, 0x41); },
         {"PCM pointer 1 (528): the name runs past the end of the PCM area without its 0x00"}},
        {"PCM pointer after the end of the table", nullptr, [](Bytes& b) { set_u16(b, 278, 0x300); },
         {"PCM pointer 4 is 0x0300, after the end of the table (pointer 3 is 0xFFFF)"}},
        {"PCM area written after the last entry", nullptr, [](Bytes& b) { b[600] = 0x00; },
         {"PCM area byte at offset 600, after the last entry, is 0x00, not 0xFF"}},
        {"255-byte title at the end of the file",
         [](FmFixture& f) {
             // Starts over without channels or PCM entries, so that the title is the last thing in
             // the file. Cutting to 2063 bytes takes its last byte but leaves the file as long as
             // the header, so the message about a short file does not come up.
             f = FmFixture();
             f.has_title = true;
             f.title = std::string(255, 'x');
         },
         [](Bytes& b) { b.resize(2063); }, {"title of 255 bytes runs past the end of the file (2063 bytes)"}},
    };
    for (const BrokenCase& c : cases) {
        // A new fixture for each case, so that no edit carries over to the next.
        FmFixture fixture = sound_fixture();
        // Calling an empty std::function would throw.
        if (c.edit_fixture)
            c.edit_fixture(fixture);
        Bytes image = fm_image(fixture);
        if (c.edit_image)
            c.edit_image(image);
        // Comparing whole lists also catches extra messages that follow from the first one and a
        // changed order.
        EXPECT_EQ(check_fm(image), c.problems) << c.what;
    }
}
}

namespace {
TEST(FmCheck, ListsAHundredProblemsOfAStreamAndCountsTheRest)
{
    // A note of length 0 at every second byte.
    Bytes body;
    // Each pair is a note and its length byte. The messages give the offset of the note, so they
    // run 2070, 2072 and so on.
    for (int i = 0; i < 300; ++i)
        body.insert(body.end(), {0x30, 0x00});
    FmFixture f = sound_fixture();
    // The stream grows to 6 + 600 + 3 = 609 bytes, and fm_image places the second channel behind
    // it, so no problem of placement mixes in.
    f.channels[0] = concat({preamble_hex(), body, from_hex("75 FF FF")});
    std::vector<std::string> problems = check_fm(fm_image(f));
    // 100 messages and the line that counts the other 200. The test must stop here if there are
    // fewer, as index 99 is read below.
    ASSERT_EQ(problems.size(), 101u);
    EXPECT_EQ(problems.front(), "channel 1 at 2064: length 0 at offset 2070 outside 1 to 192");
    // The hundredth note stands at 2070 + 2 * 99 = 2268.
    EXPECT_EQ(problems[99], "channel 1 at 2064: length 0 at offset 2268 outside 1 to 192");
    EXPECT_EQ(problems.back(), "channel 1 at 2064: 200 more problems in the stream");
}
}
