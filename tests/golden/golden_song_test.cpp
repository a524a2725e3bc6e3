// One whole song end to end: a five-track file with a tempo map, a melody
// with controllers and bends, chords on a voice with extra parameters, a
// drum track and a GS rhythm part, converted by the program with the default
// switches. The output must equal golden_song.fm byte for byte, and the
// console must show exactly the banner, the five progress lines and the
// channel count.
//
// How golden_song.fm was checked when it was made: every channel stream was
// worked out by hand, event by event, from the converter's rules (the slot
// preamble with the reverb command and the two chorus blocks of two rows on
// slot 0 of track 1; 96 SMF ticks to 48 output ticks; the wait encoder's
// default length, its 0x6A form after three equal short waits, the zero wait
// that removes the open item, the 192-tick pieces and the 0x60 repeat for a
// silent slot; levels from volume x expression x velocity to the power 0.333
// through the curve, plus the offsets; the drum voice group and the 96-tick
// hit length; the refresh of sounding slots with 0x74; tempo values 3450 /
// beats per minute; the track index byte 0 for tracks 1 and 2, then number - 2).
// The program's output was then compared with those hand-made streams and
// with the header worked out the same way (channel addresses at the next
// 16-byte boundary, a full 16 bytes on when a channel ends aligned, the PCM
// pointers and entries of the six voices used in ascending order, the count
// 6, and the 11-byte title); they agreed in every byte. The streams, as
// written into the file:
//
//  1 conductor (slot 0, 80 bytes at 2064): 7C 5A 8C FA 00 00, twice the block
//    E6 00 00 FF 7D 00 00 6E 00 0A 00 02 90 01 01 7D 00 01 64 00 19 00 02 62
//    01 02, then FE 00 7F 01 E3 0A, FB 30 00 04 04 (4/4 at 0: its rest is
//    removed by the tempo at 0), 71 1C 00 75 C0 (tempo 28, 192 ticks),
//    71 22 00 75 (tempo 34), FF FF.
//  2 melody: FE 00 7F 01 E3 0A FD 06 "Melody", 6D 72 (volume 100, velocity
//    80) 73 01 78 11 3C 30, 3E: bend 80 at 24 ticks gives BE 74 77 78 BE;
//    6D 76 77 00 40 (velocity 100, detune back to 0), modulation 64 at 48
//    ticks: 30 74 E4 05, pan 0 at the same tick removes that note byte:
//    74 70 F8 40 30; pan and modulation reset while silent reach the next
//    note: 70 00 E5 43 60 75 FF FF.
//  3 chords, three slots, program 1 (octave 0, level offset 5, 0x76 extra
//    group): 6D 7A 73 02 78 10 76 0A 00 01 07 03 00, then per slot the first
//    chord note, 60, the second chord note, 30 74 6D 74 (expression 80) and
//    the note again, 30 75; slot 0 starts with FD 06 "Chords".
//  4 drums: kick on slot 0 after the name (72 02 01 73 05 FC 18 7F 00 7B 01
//    78 12 70 00 6D 7A 24, then 60 75 60 24 for the hit 192 ticks later),
//    hi-hat on slot 1 (pan 40 gives FA, level 72; 36 30 36 30 6A 30 B6 36),
//    snare on slot 2 opened after a 96-tick rest (75 60 ... 70 04 6D 78 26).
//  5 GS rhythm part on channel 11, conga: 72 02 01 73 08 FC 32 7F 00 7B 01
//    78 12 70 F8 6D 79 3E 30 6D 72 3E, then after 768 ticks 60 75 C0
//    60 02 75 C0 61 75 60 6D 79 3E FF FF.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/smf_builder.h"

namespace {
std::string configuration_text()
{
    std::string text =
        "; voices of the golden song\n"
        "*pcmfile\n"
        "  1 PIANO.PCM\n  2 BASS.PCM\n  5 KICK.PCM\n  6 SNARE.PCM\n  7 HAT.PCM\n  8 CONGA.PCM\n"
        "*program\n"
        "  1 2 1 0 0 0    ; 0: piano\n"
        "  2 1 0 5 3 7    ; 1: bass, an octave down, extra parameters 7 and 3\n"
        "*drumset 1\n"
        "*drumsetno 1\n"
        "*drum\n";
    for (int key = 0; key <= 62; ++key) {
        switch (key) {
        case 36: text += "  5 3 36  2 64   ; kick\n"; break;
        case 38: text += "  6 3 38  0 80   ; snare\n"; break;
        case 42: text += "  7 2 54 -4 40   ; hi-hat\n"; break;
        case 62: text += "  8 3 62  1 30   ; conga\n"; break;
        default: text += "  0 3 0 0 64\n"; break;
        }
    }
    return text;
}

Bytes golden_song()
{
    TrackBuilder conductor;
    conductor.meta_text(0, 0x03, "Golden Song")
        .meta(0, 0x58, {4, 2, 24, 8})
        .tempo(0, 500000)
        .tempo(384, 600000)
        .end(384);

    TrackBuilder melody;
    melody.meta_text(0, 0x03, "Melody")
        .event(0, {0xB0, 7, 100})
        .event(0, {0x90, 60, 80})
        .event(96, {0x80, 60, 64})
        .event(0, {0x90, 62, 80})
        .event(48, {0xE0, 0, 80})
        .event(48, {0x80, 62, 64})
        .event(0, {0xE0, 0, 64})
        .event(0, {0x90, 64, 100})
        .event(96, {0xB0, 1, 64})
        .event(0, {0xB0, 10, 0})
        .event(96, {0x80, 64, 64})
        .event(0, {0xB0, 10, 64})
        .event(0, {1, 0})
        .event(0, {0x90, 67, 100})
        .event(192, {0x80, 67, 64})
        .end();

    TrackBuilder chords;
    chords.meta_text(0, 0x03, "Chords")
        .event(0, {0xC1, 1})
        .event(0, {0x91, 48, 100})
        .event(0, {52, 100})
        .event(0, {55, 100})
        .event(192, {0x81, 48, 64})
        .event(0, {52, 64})
        .event(0, {55, 64})
        .event(0, {0x91, 50, 100})
        .event(0, {53, 100})
        .event(0, {57, 100})
        .event(96, {0xB1, 11, 80})
        .event(96, {0x81, 50, 64})
        .event(0, {53, 64})
        .event(0, {57, 64})
        .end();

    TrackBuilder drums;
    drums.meta_text(0, 0x03, "Drums")
        .event(0, {0x99, 36, 100})
        .event(0, {42, 80})
        .event(48, {0x89, 36, 64})
        .event(48, {0x99, 42, 80})
        .event(96, {38, 100})
        .event(0, {42, 80})
        .event(96, {42, 80})
        .event(96, {36, 100})
        .end();

    TrackBuilder rhythm_part;
    rhythm_part.sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x01, 0x10, 0xF7})
        .meta_text(0, 0x03, "Percussion")
        .event(0, {0x9A, 62, 100})
        .event(96, {62, 64})
        .event(96, {0x9A, 62, 0})
        .event(0, {0x8A, 62, 64})
        .event(1440, {0x9A, 62, 100})
        .end();

    return smf_file(1, 96, {conductor, melody, chords, drums, rhythm_part});
}

TEST(GoldenSong, ConvertsToTheCheckedFile)
{
    TempDir dir;
    dir.write("song.mid", golden_song());
    dir.write_text("rzk.cfg", configuration_text());
    RunResult run = run_ostrel(dir, {"song"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "SMF->RZK Converter Ver1.40e  By Zembrin\n"
              "trk  1 [   43] \"Golden Song\".\n"
              "trk  2 [   74] \"Melody\".\n"
              "trk  3 [   62] \"Chords\"...\n"
              "trk  4 [   40] \"Drums\"...\n"
              "trk  5 [   51] \"Percussion\".\n"
              "\n9 Channels in FM File\n"
              "\n");
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"rzk.cfg", "song.fm", "song.mid"}));
    ASSERT_TRUE(dir.exists("song.fm"));
    const Bytes expected = read_file_bytes(source_path("tests/golden/golden_song.fm"));
    const Bytes actual = dir.read("song.fm");
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "first difference at offset " << i;
}
}
