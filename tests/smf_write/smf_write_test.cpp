/*
 * Compares the bytes that the SMF writing functions append with hex worked out by hand, from
 * single quantities over events and chunks to a whole file. Some buffers start with 0xAA, which
 * must still stand in front afterwards: the functions append and leave what the caller has already
 * written.
 */
#include <gtest/gtest.h>

#include <functional>

#include "smf_write/smf_write.h"
#include "support/smf_builder.h"

namespace {

TEST(SmfWrite, QuantitiesTakeTheShortestForm)
{
    // Both sides of each seven-bit boundary. 0x80 splits into the groups 1 and 0; the first gets
    // the continuation bit, which gives 81 00. Values above 0x0FFFFFFF need a fifth byte.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "00"},
        {0x7F, "7F"},
        {0x80, "81 00"},
        {0x3FFF, "FF 7F"},
        {0x4000, "81 80 00"},
        {0x1FFFFF, "FF FF 7F"},
        {0x200000, "81 80 80 00"},
        {0x0FFFFFFF, "FF FF FF 7F"},
        {0x10000000, "81 80 80 80 00"},
        {0xFFFFFFFF, "8F FF FF FF 7F"},
    };
    for (const auto& [value, expected] : cases) {
        SmfBytes out = {0xAA};
        put_vlq(out, value);
        EXPECT_EQ(to_hex(out), std::string("AA ") + expected) << value;
    }
}

TEST(SmfWrite, EventsStandAfterTheirDeltaTime)
{
    struct Case {
        const char* what;
        std::function<void(SmfBytes&)> write;
        const char* expected;
    };
    // The delta time is itself a quantity, so 0x80 puts 81 00 before the data. Values keep their
    // low byte: 0x1C0 gives C0 and -1 gives FF. The tempo 500000 is 0x07A120, written high byte
    // first.
    const Case cases[] = {
        {"a note-on", [](SmfBytes& t) { put_event(t, 96, {0x90 | 3, 60, 100}); }, "60 93 3C 64"},
        {"running status: the bytes as given", [](SmfBytes& t) { put_event(t, 0x80, {0x40, 0x00}); },
         "81 00 40 00"},
        {"values taken modulo 256", [](SmfBytes& t) { put_event(t, 0, {0x1C0, -1}); }, "00 C0 FF"},
        {"bytes of a vector", [](SmfBytes& t) { put_event(t, 1, SmfBytes{0xF7, 0x01, 0xF7}); }, "01 F7 01 F7"},
        {"a meta event", [](SmfBytes& t) { put_meta_event(t, 0, 0x59, {0xFE, 0x01}); }, "00 FF 59 02 FE 01"},
        {"a text", [](SmfBytes& t) { put_text_event(t, 2, 0x03, "Bass"); }, "02 FF 03 04 42 61 73 73"},
        {"an empty text", [](SmfBytes& t) { put_text_event(t, 0, 0x01, ""); }, "00 FF 01 00"},
        {"a SysEx block", [](SmfBytes& t) { put_sysex_event(t, 0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}); },
         "00 F0 05 7E 7F 09 01 F7"},
        {"the tempo", [](SmfBytes& t) { put_tempo_event(t, 0, 500000); }, "00 FF 51 03 07 A1 20"},
        {"the end of the track", [](SmfBytes& t) { put_end_event(t, 0x4000); }, "81 80 00 FF 2F 00"},
    };
    for (const Case& c : cases) {
        SmfBytes track;
        c.write(track);
        EXPECT_EQ(to_hex(track), c.expected) << c.what;
    }
}

TEST(SmfWrite, LongDataHasItsLengthAsAQuantity)
{
    // 200 is 1 * 128 + 72, so the length takes two bytes, 81 48. With the delta time, FF and the
    // type that makes five bytes before the data.
    SmfBytes meta;
    put_meta_event(meta, 0, 0x01, SmfBytes(200, 'x'));
    ASSERT_EQ(meta.size(), 1 + 4 + 200u);
    EXPECT_EQ(to_hex(SmfBytes(meta.begin(), meta.begin() + 5)), "00 FF 01 81 48");

    // Heads alone, for data the caller writes itself.
    SmfBytes heads;
    // The heads carry no delta time. 300 is 2 * 128 + 44, hence 82 2C.
    put_meta_head(heads, 0x05, 0x4000);
    put_sysex_head(heads, 300);
    EXPECT_EQ(to_hex(heads), "FF 05 81 80 00 F0 82 2C");

    const std::uint8_t data[] = {0x07, 0xA1};
    SmfBytes body;
    put_meta(body, 0x7F, data, sizeof data);
    EXPECT_EQ(to_hex(body), "FF 7F 02 07 A1");
}

TEST(SmfWrite, ChunksCarryTheirLengthBigEndian)
{
    SmfBytes header;
    put_header(header, 1, 0x0102, 0xE728);
    EXPECT_EQ(to_hex(header), "4D 54 68 64 00 00 00 06 00 01 01 02 E7 28");

    // The three low bytes of this length differ, so a swapped or dropped one would show.
    const SmfBytes events(0x01022C, 0x00);
    SmfBytes whole = {0xAA};
    put_track(whole, events);
    EXPECT_EQ(to_hex(SmfBytes(whole.begin(), whole.begin() + 9)), "AA 4D 54 72 6B 00 01 02 2C");
    EXPECT_EQ(whole.size(), 9 + events.size());

    // Written in place, the length is filled in afterwards: the same chunk.
    SmfBytes in_place = {0xAA};
    // The value from begin_track goes to end_track once the events are in the buffer. With 0xAA in
    // front, a length written at a fixed offset would miss its field.
    const std::size_t begun = begin_track(in_place);
    in_place.insert(in_place.end(), events.begin(), events.end());
    end_track(in_place, begun);
    EXPECT_TRUE(in_place == whole);

    SmfBytes empty;
    end_track(empty, begin_track(empty));
    EXPECT_EQ(to_hex(empty), "4D 54 72 6B 00 00 00 00");
}

TEST(SmfWrite, AFileIsTheHeaderForItsTracksThenTheirChunks)
{
    SmfBytes first;
    put_end_event(first, 0);
    SmfBytes second;
    put_event(second, 0, {0x99, 36, 90});
    put_end_event(second, 24);
    // The track count 00 02 comes from the list. The end events are those put in above; smf_file
    // adds none.
    EXPECT_EQ(to_hex(smf_file(1, 96, {first, second})),
              "4D 54 68 64 00 00 00 06 00 01 00 02 00 60 "
              "4D 54 72 6B 00 00 00 04 00 FF 2F 00 "
              "4D 54 72 6B 00 00 00 08 00 99 24 5A 18 FF 2F 00");
    EXPECT_EQ(to_hex(smf_file(0, 480, {})), "4D 54 68 64 00 00 00 06 00 00 00 00 01 E0");
}
}
