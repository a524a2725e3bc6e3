// Ties: a note that sounds is continued with the byte its note-on wrote,
// whatever program the track has selected since. Every refresh (controllers,
// pitch bend, tempo) and every tied piece of a long note repeats that byte.
#include <gtest/gtest.h>

#include "engine_support.h"
#include "rzk/channel_walk.h"
#include "rzk/fm_check.h"

namespace {
// Program 1 shifts by three octaves where program 0 shifts by one: a note
// byte formed under program 1 for a key that started under program 0 is 24
// higher (0x58 would become 0x70, a command byte; 0x3C would become 0x54).
Configuration two_octaves_config()
{
    Configuration config = test_config();
    ProgramRow& high = config.programs.rows[1];
    high.pcm_number = 5;
    high.envelope = 2;
    high.octave = 3;
    return config;
}

TrackBuilder program_change_while_notes_sound()
{
    TrackBuilder t;
    t.event(0, {0x90, 100, 100})              // key 100 folds to 88: note byte 0x58
        .event(0, {60, 100})                  // note byte 0x3C
        .event(24, {0xC0, 1})                 // octave 3 from here on
        .event(24, {0xB0, 7, 100})            // volume
        .event(24, {0xB0, 11, 90})            // expression
        .event(24, {0xB0, 10, 32})            // pan
        .event(24, {0xB0, 1, 64})             // modulation
        .event(24, {0xE0, 0, 80})             // pitch bend
        .tempo(24, 500000)                    // tempo, on slot 0
        .event(24, {0x80, 60, 64})            // key 60 folds to 60 under octave 3 too
        .event(0, {0x90, 62, 100})            // under octave 3: note byte 0x56 on slot 1
        .event(400, {0xB0, 7, 90});           // both notes tied across 400 ticks
    return t.end(24);
}

// For every channel: the pitch of each note that follows a tie 0x74 equals
// the pitch of the note that was struck last on the channel.
void expect_ties_keep_their_note(const Bytes& image, int expected_ties)
{
    int ties = 0;
    for (std::uint32_t start : read_fm_header(image).channel_starts) {
        ChannelWalk walk = walk_channel(image, start);
        ASSERT_TRUE(walk.terminated) << walk.error;
        bool tie_open = false;
        int struck = -1;
        for (const StreamItem& item : walk.items) {
            if (item.kind == ItemKind::Command && item.byte == cmd::kTie)
                tie_open = true;
            if (item.kind != ItemKind::Note)
                continue;
            EXPECT_LE(item.pitch, 95) << "offset " << item.offset;
            if (tie_open) {
                EXPECT_EQ(item.pitch, struck) << "tie at offset " << item.offset;
                ++ties;
            } else {
                struck = item.pitch;
            }
            tie_open = false;
        }
    }
    EXPECT_EQ(ties, expected_ties);
}

TEST(Ties, KeepTheNoteByteOfTheirNoteOnAcrossAProgramChange)
{
    Converted out = convert(file_of({program_change_while_notes_sound()}), two_octaves_config());
    ASSERT_FALSE(out.fatal) << out.console;
    EXPECT_EQ(check_fm(out.image), std::vector<std::string>{});
    // Slot 0: five controller refreshes and the tempo, the 424 ticks to the
    // last volume in three tied pieces, that volume. Slot 1: the same but the
    // tempo, then the new note with its own byte, tied likewise.
    expect_ties_keep_their_note(out.image, 17);
    const std::string struck = kHead + " 6D 77 73 05 78 11 ";
    EXPECT_EQ(channels_hex(out.image),
              hex_list({struck + "58 30 74 6D 76 D8 74 6D 71 D8 74 70 FC D8 74 E4 05 D8 74 77 78 D8 "
                                 "74 71 1C 00 58 C0 74 58 C0 74 58 28 74 6D 6F 58 FF FF",
                        struck + "3C 30 74 6D 76 BC 74 6D 71 BC 74 70 FC BC 74 E4 05 BC 74 77 78 3C 30 "
                                 "73 05 78 11 56 C0 74 56 C0 74 56 10 74 6D 6F 56 FF FF"}));
}
}
