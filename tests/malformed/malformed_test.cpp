// Broken input files, run through the built converter as a user would: each
// one either ends the run with its message, status 1 and no output file left
// behind (and nothing else in the directory touched), or is accepted and
// gives a sound .fm file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "malformed/malformed_support.h"
#include "support/smf_builder.h"

namespace {

// "trk %2d [%5ld] " for a track chunk of `length` bytes.
std::string trk(int number, std::size_t length)
{
    char text[40];
    std::snprintf(text, sizeof text, "trk %2d [%5ld] ", number, static_cast<long>(length));
    return text;
}

Bytes cut(Bytes bytes, std::size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

Bytes one_track(const TrackBuilder& track, int division = 480)
{
    return smf_file(1, division, {track});
}

// A file of one track whose bytes end `drop` bytes early; the chunk's length
// field still counts them.
Bytes track_cut_short(const TrackBuilder& track, std::size_t drop)
{
    return cut(one_track(track), one_track(track).size() - drop);
}

const std::string kFormat0 = "This is FORMAT 0 file.\nNow converting to FORMAT 1.\n";
const std::string kNoTrackEnd = "There's no track_end event.\n";

TrackBuilder one_note()
{
    TrackBuilder t;
    t.event(0, {0x90, 0x3C, 0x64}).event(96, {0x80, 0x3C, 0x00}).end();
    return t;
}

// `count` notes started together on channel 1 and released a quarter later.
TrackBuilder chord(int count)
{
    TrackBuilder t;
    for (int i = 0; i < count; ++i)
        t.event(0, {0x90, 30 + i, 0x64});
    for (int i = 0; i < count; ++i)
        t.event(i == 0 ? 480 : 0, {0x80, 30 + i, 0x00});
    t.end();
    return t;
}

// A note held on `slot` (the notes below it are released at once) for
// `ticks`; at division 48 an SMF tick is an output tick, and a sounding note
// costs three bytes per 192 ticks.
TrackBuilder long_note_on_slot(int slot, std::uint32_t ticks)
{
    TrackBuilder t;
    for (int i = 0; i <= slot; ++i)
        t.event(0, {0x90, 40 + i, 0x64});
    for (int i = 0; i < slot; ++i)
        t.event(0, {0x80, 40 + i, 0x00});
    t.event(ticks, {0x80, 40 + slot, 0x00}).end();
    return t;
}

// Ticks that take a sounding stream well past a capacity.
std::uint32_t ticks_to_overflow(std::uint32_t capacity)
{
    return (capacity + 64) / 3 * 192;
}

struct RefusedFile {
    std::string what;
    Bytes smf;
    std::string messages;   // everything after the banner
};

std::vector<RefusedFile> refused_files()
{
    const Bytes header = header_chunk(1, 1, 480);
    TrackBuilder notes;
    notes.event(0, {0x90, 0x3C, 0x64}).event(96, {0x80, 0x3C, 0x00}).end();   // 12 bytes

    std::vector<RefusedFile> files = {
        {"an empty file", {}, "Gee... It's not SMF!\n"},
        {"a file cut inside the header tag", ascii("MTh"), "Gee... It's not SMF!\n"},
        {"a track chunk without a header", track_chunk(notes), "Gee... It's not SMF!\n"},
        {"a file cut inside the header length", cut(header, 7), "ERROR! abnormal block length\n"},
        {"a header length of 8", concat({from_hex("4D546864 00000008 0001 0001 01E0 0000"), track_chunk(notes)}),
         "ERROR! abnormal block length\n"},
        // Header numbers are formed from what read_byte gives, -1 at the end.
        {"a file cut inside the format", cut(header, 9), "ERROR! This format is not supported. (-1)\n"},
        {"a file cut after the format", cut(header, 10), "ERROR! too many tracks.\n"},
        {"a file cut inside the track count", cut(header, 11), "ERROR! This time base is not supported. (-257)\n"},
        {"a format 2 file", smf_file(2, 480, {notes}), "ERROR! This format is not supported. (2)\n"},
        {"format 0x0100", smf_file(0x100, 480, {notes}), "ERROR! This format is not supported. (256)\n"},
        {"a track count of 0x0100", concat({header_chunk(1, 0x100, 480), track_chunk(notes)}),
         "ERROR! too many tracks.\n"},
        {"division 0", one_track(notes, 0), "ERROR! This time base is not supported. (0)\n"},
        {"SMPTE timing E7 28", one_track(notes, 0xE728 - 0x10000),
         "ERROR! This time base is not supported. (-6360)\n"},
        {"a format 0 file with SMPTE timing", smf_file(0, 0xE728 - 0x10000, {notes}),
         kFormat0 + "FORMAT 0 -> 1 convert OK.\nERROR! This time base is not supported. (-6360)\n"},

        // Inside a track, the end of the input is an end of track that never came.
        {"a file cut before the first delta of its track", track_cut_short(notes, 12),
         trk(1, 12) + kNoTrackEnd},
        {"a file cut inside a delta quantity",
         one_track(TrackBuilder().event(0, {0x90, 0x3C, 0x64}).raw({0x83})), trk(1, 5) + kNoTrackEnd},
        {"a file cut inside note data", track_cut_short(notes, 9), trk(1, 12) + kNoTrackEnd},
        {"a file cut inside a text event",
         one_track(TrackBuilder().event(0, {0xFF, 0x01, 0x10, 'a', 'b', 'c'})), trk(1, 7) + kNoTrackEnd},
        {"a file cut right after FF", track_cut_short(notes, 3), trk(1, 12) + kNoTrackEnd},
        {"a file cut inside the end of track", track_cut_short(notes, 1), trk(1, 12) + kNoTrackEnd},
        {"a track without its end of track", one_track(TrackBuilder().event(0, {0x90, 0x3C, 0x64}).event(96, {0x80, 0x3C, 0x00})),
         trk(1, 8) + kNoTrackEnd},
        {"a SysEx length past the end of the file",
         one_track(TrackBuilder().event(0, {0xF0, 0x83, 0x00, 0x41, 0x10})), trk(1, 6) + kNoTrackEnd},
        {"a GS message cut short", one_track(TrackBuilder().event(0, {0xF0, 0x0A, 0x41, 0x10, 0x42})),
         trk(1, 6) + kNoTrackEnd},

        {"an end of track of length 1", one_track(TrackBuilder().event(0, {0xFF, 0x2F, 0x01, 0x00})),
         trk(1, 5) + "abnormal code 'FF 2F 1'\n"},
        {"47 simultaneous notes", one_track(chord(47)), trk(1, chord(47).bytes.size()) + "Too many chord! Memory over.\n"},
    };

    // Every fixed-length meta event with a wrong length byte (upper-case hex).
    for (int type : {0x00, 0x20, 0x51, 0x54, 0x58, 0x59}) {
        char what[40], message[40];
        std::snprintf(what, sizeof what, "meta event FF %02X of length 1A", type);
        std::snprintf(message, sizeof message, "abnormal code 'FF %02X 1A'\n", type);
        TrackBuilder t;
        t.event(0, {0xFF, type, 0x1A}).end();
        files.push_back({what, one_track(t), trk(1, t.bytes.size()) + message});
    }

    // 47 distinct drum keys need a 47th slot too.
    TrackBuilder drums;
    for (int key = 30; key < 77; ++key)
        drums.event(0, {0x99, key, 0x64});
    drums.end();
    files.push_back({"47 drum keys", one_track(drums), trk(1, drums.bytes.size()) + "Too many chord! Memory over.\n"});

    // Three tracks of 43 channels: the 129th channel's dot is shown, then the limit.
    {
        const TrackBuilder t = chord(43);
        const std::string dots(43, '.');
        const std::size_t n = t.bytes.size();
        files.push_back({"129 channels", smf_file(1, 480, {t, t, t}),
                         trk(1, n) + dots + "\n" + trk(2, n) + dots + "\n" + trk(3, n) + dots +
                             "ERROR! Too many channels in RZK file!\n(more than 128)\n"});
    }

    // One slot of every slot class, overflowing while its note is held.
    const struct {
        int slot;
        std::uint32_t capacity;
        const char* message;
    } classes[] = {
        {0, 58000, "Too long track! Memory over. #0\n"},  {1, 49714, "Too long track! Memory over. #1\n"},
        {2, 29000, "Too long track! Memory over. #2\n"},  {3, 19333, "Too long track! Memory over. #3\n"},
        {6, 9666, "Too long track! Memory over. #4\n"},   {12, 5800, "Too long track! Memory over. #4\n"},
        {20, 1933, "Too long track! Memory over. #5\n"},  {45, 1933, "Too long track! Memory over. #5\n"},
    };
    for (const auto& c : classes) {
        const TrackBuilder t = long_note_on_slot(c.slot, ticks_to_overflow(c.capacity));
        files.push_back({"a held note overflowing its slot class", one_track(t, 48),
                         trk(1, t.bytes.size()) + c.message});
    }

    // Twenty tracks of one stream of about 57000 bytes each: the twentieth
    // channel would start past the 1 MB that the address table can reach.
    {
        const TrackBuilder t = long_note_on_slot(0, 57000 / 3 * 192);
        std::string expected;
        for (int i = 1; i < 20; ++i)
            expected += trk(i, t.bytes.size()) + ".\n";
        expected += trk(20, t.bytes.size()) + "ERROR! Too large RZK file! (more than 1MB)\n";
        files.push_back({"an output past 1 MB", smf_file(1, 48, std::vector<TrackBuilder>(20, t)), expected});
    }

    // The format 0 splitter's failures.
    const Bytes one_note_track = track_chunk(notes);
    files.push_back({"a format 0 file saying 2 tracks", concat({header_chunk(0, 2, 480), one_note_track}),
                     kFormat0 + "Too many tracks. 2 \n"});
    files.push_back({"a format 0 file saying 0 tracks", concat({header_chunk(0, 0, 480), one_note_track}),
                     kFormat0 + "Too many tracks. 0 \n"});
    files.push_back({"a format 0 file without a track chunk", header_chunk(0, 1, 480),
                     kFormat0 + "There's no track header.\n"});
    files.push_back({"a format 0 file with status F2",
                     smf_file(0, 480, {TrackBuilder().event(0, {0x90, 0x3C, 0x64}).event(0, {0xF2, 0x00, 0x00}).end()}),
                     kFormat0 + "abnormal code 'f2'\n"});
    files.push_back({"a format 0 file cut before its end of track",
                     cut(smf_file(0, 480, {notes}), 14 + 8 + 8), kFormat0 + kNoTrackEnd});
    files.push_back({"a format 0 file cut inside running status",
                     smf_file(0, 480, {TrackBuilder().event(0, {0x90, 0x3C, 0x64}).raw({0x00, 0x3E})}),
                     kFormat0 + kNoTrackEnd});
    files.push_back({"a format 0 file with a SysEx past its end",
                     smf_file(0, 480, {TrackBuilder().event(0, {0xF0, 0x20, 0x41, 0x10})}), kFormat0 + kNoTrackEnd});
    files.push_back({"a format 0 file with an end of track of length 1",
                     smf_file(0, 480, {TrackBuilder().event(0, {0xFF, 0x2F, 0x01, 0x00})}),
                     kFormat0 + "abnormal code 'FF 2F 1'\n"});
    // 0x0FFFFFFF + 1 ticks between two events of channel 1 cannot be written.
    files.push_back({"a format 0 file with an interval of 2^28 ticks",
                     smf_file(0, 480, {TrackBuilder()
                                           .event(0, {0x90, 0x3C, 0x64})
                                           .meta_text(0x0FFFFFFF, 0x01, "x")
                                           .event(1, {0x80, 0x3C, 0x00})
                                           .end()}),
                     kFormat0 + "ERROR! Too long delta time.\n"});
    return files;
}

TEST(MalformedInput, RefusedFilesEndWithTheirMessageAndLeaveNothing)
{
    for (const RefusedFile& file : refused_files()) {
        SCOPED_TRACE(file.what);
        const ConverterRun run = convert_in_fresh_directory(file.smf);
        EXPECT_EQ(run.result.output, kBanner + file.messages);
        EXPECT_EQ(run.result.status, 1);
        EXPECT_FALSE(run.output_file_left);
        EXPECT_TRUE(run.directory_unchanged) << run.directory_change;
    }
}

struct AcceptedFile {
    const char* what;
    Bytes smf;
    std::string messages;   // everything after the banner
    int channels;
};

std::string converted(int channels)
{
    return "\n" + std::to_string(channels) + " Channels in FM File\n\n";
}

std::vector<AcceptedFile> accepted_files()
{
    TrackBuilder notes = one_note();
    const std::size_t n = notes.bytes.size();

    // A data byte with no status before it (or after F4) is reported and consumed.
    TrackBuilder no_status;
    no_status.event(0, {0x3C, 0x64}).event(0x60, {0x80, 0x3C, 0x00}).end();
    TrackBuilder flipped;
    flipped.event(0, {0xF4, 0x3C, 0x64}).event(0x60, {0x80, 0x3C, 0x00}).end();

    // 268435455 x 48 is past 2^31: the time arithmetic wraps, and the run
    // must still end normally with a sound file.
    TrackBuilder longest_delta;
    longest_delta.event(0, {0x90, 0x3C, 0x64}).event(0x0FFFFFFF, {0x80, 0x3C, 0x00}).end();

    TrackBuilder long_rest;
    long_rest.event(40000000, {0x90, 0x3C, 0x64}).event(480, {0x80, 0x3C, 0x00}).end();

    const std::string title(300, 'T');
    TrackBuilder titled;
    titled.meta_text(0, 0x03, title).event(0, {0x90, 0x3C, 0x64}).event(96, {0x80, 0x3C, 0x00}).end();

    Bytes wrong_lengths = smf_file(1, 480, {notes, notes});
    // The first length field claims 16 MB, the second 0; the scan for "MTrk"
    // finds the tracks whatever they say.
    const Bytes claim_big = from_hex("01 FF FF FF"), claim_none = from_hex("00 00 00 00");
    std::copy(claim_big.begin(), claim_big.end(), wrong_lengths.begin() + 18);
    std::copy(claim_none.begin(), claim_none.end(), wrong_lengths.begin() + 18 + 4 + n + 4);

    TrackBuilder drums;
    for (int key = 30; key < 76; ++key)
        drums.event(0, {0x99, key, 0x64});
    drums.end();

    const TrackBuilder chord46 = chord(46);
    const TrackBuilder chord43 = chord(43), chord42 = chord(42);
    const std::string dots43(43, '.');

    return {
        {"a file cut inside the division (255 ticks per quarter, no track)", cut(header_chunk(1, 1, 480), 13),
         converted(0), 0},
        {"data bytes before any status byte", one_track(no_status),
         trk(1, no_status.bytes.size()) + "abnormal code '3c'\nabnormal code '64'\nabnormal code '60'\n\n" +
             converted(0),
         0},
        {"a status byte flipped to F4", one_track(flipped),
         trk(1, flipped.bytes.size()) +
             "abnormal code 'f4'\nabnormal code '3c'\nabnormal code '64'\nabnormal code '60'\n\n" + converted(0),
         0},
        // The splitter takes a missing first status as 90 (note on, channel 1).
        {"a format 0 file starting in running status",
         smf_file(0, 480, {TrackBuilder().event(0, {0x3C, 0x64}).event(96, {0x3C, 0x00}).end()}),
         kFormat0 + "FORMAT 0 -> 1 convert OK.\n" + trk(1, 11) + ".\n" + converted(1), 1},
        {"wrong track lengths", wrong_lengths, trk(1, 0xFFFFFF) + ".\n" + trk(2, 0) + ".\n" + converted(2), 2},
        {"garbage before the header and a track count of 0",
         concat({ascii("garbage"), header_chunk(1, 0, 480), track_chunk(notes)}), trk(1, n) + ".\n" + converted(1), 1},
        {"a delta of 40 million ticks", one_track(long_rest), trk(1, long_rest.bytes.size()) + ".\n" + converted(1), 1},
        {"the longest delta, 0x0FFFFFFF ticks", one_track(longest_delta),
         trk(1, longest_delta.bytes.size()) + ".\n" + converted(1), 1},
        {"a title of 300 bytes", one_track(titled),
         trk(1, titled.bytes.size()) + "\"" + title + "\".\n" + converted(1), 1},
        {"46 simultaneous notes", one_track(chord46),
         trk(1, chord46.bytes.size()) + std::string(46, '.') + "\n" + converted(46), 46},
        {"46 drum keys", one_track(drums), trk(1, drums.bytes.size()) + std::string(46, '.') + "\n" + converted(46),
         46},
        {"128 channels", smf_file(1, 480, {chord43, chord43, chord42}),
         trk(1, chord43.bytes.size()) + dots43 + "\n" + trk(2, chord43.bytes.size()) + dots43 + "\n" +
             trk(3, chord42.bytes.size()) + std::string(42, '.') + "\n" + converted(128),
         128},
    };
}

TEST(MalformedInput, AcceptedFilesGiveASoundOutput)
{
    for (const AcceptedFile& file : accepted_files()) {
        SCOPED_TRACE(file.what);
        const ConverterRun run = convert_in_fresh_directory(file.smf);
        EXPECT_EQ(run.result.output, kBanner + file.messages);
        EXPECT_EQ(run.result.status, 0);
        ASSERT_TRUE(run.output_file_left);
        EXPECT_EQ(fm_problems(run.output), std::vector<std::string>{});
        EXPECT_EQ(fm_channel_count(run.output), file.channels);
    }
}

// Programs 0 to count - 1 use the PCM numbers 1 to count, each named with
// `name_length` letters (no name at all for 0); the drum key 35 of drum set
// 0 uses PCM 200.
std::string pcm_configuration(int count, int name_length)
{
    std::string text = "*pcmfile\n";
    for (int i = 1; name_length > 0 && i <= count; ++i)
        text += std::to_string(i) + " " + std::string(static_cast<std::size_t>(name_length), 'P') + "\n";
    text += "*program\n";
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + " 1 1 0 0 0\n";
    text += "*drum\n";
    for (int key = 0; key <= 35; ++key)
        text += key == 35 ? "200 3 36 0 64\n" : "0 3 36 0 64\n";
    return text;
}

// One note of every program from 0 to count - 1, one after the other (all
// on slot 0), and a drum hit when asked.
TrackBuilder every_program(int count, bool drum)
{
    TrackBuilder t;
    for (int p = 0; p < count; ++p)
        t.event(0, {0xC0, p}).event(0, {0x90, 0x3C, 0x64}).event(10, {0x80, 0x3C, 0x00});
    if (drum)
        t.event(0, {0x99, 35, 0x64});
    t.end();
    return t;
}

TEST(MalformedInput, PcmTableLimits)
{
    // An entry is the number, the name and a 0x00: 91 entries of 14 bytes
    // fill 1274 of the 1280 bytes, 92 would need 1288. Empty names take 2
    // bytes, so the 128 pointers run out first.
    const struct {
        const char* what;
        int programs, name_length;
        bool drum;
        bool accepted;
    } cases[] = {
        {"91 PCM files of 12 letters", 91, 12, false, true},
        {"92 PCM files of 12 letters", 92, 12, false, false},
        {"128 PCM numbers", 128, 0, false, true},
        {"129 PCM numbers", 128, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackBuilder t = every_program(c.programs, c.drum);
        const ConverterRun run =
            convert_in_fresh_directory(one_track(t), pcm_configuration(c.programs, c.name_length));
        const std::string line = trk(1, t.bytes.size()) + ".\n";
        if (c.accepted) {
            EXPECT_EQ(run.result.output, kBanner + line + converted(1));
            EXPECT_EQ(run.result.status, 0);
            ASSERT_TRUE(run.output_file_left);
            EXPECT_EQ(fm_problems(run.output), std::vector<std::string>{});
            EXPECT_EQ(run.output[9], c.programs + (c.drum ? 1 : 0));
        } else {
            EXPECT_EQ(run.result.output, kBanner + line + "ERROR! Too many PCM files in RZK file!\n");
            EXPECT_EQ(run.result.status, 1);
            EXPECT_FALSE(run.output_file_left);
        }
        EXPECT_TRUE(run.directory_unchanged) << run.directory_change;
    }
}

TEST(MalformedInput, ATitleOf300BytesKeepsItsFirst255)
{
    const std::string title(300, 'T');
    TrackBuilder t;
    t.meta_text(0, 0x03, title).end();
    const ConverterRun run = convert_in_fresh_directory(one_track(t));
    ASSERT_EQ(run.result.status, 0);
    ASSERT_EQ(run.output.size(), 2064u);
    EXPECT_EQ(run.output[1808], 0xFF);
    EXPECT_EQ(std::string(run.output.begin() + 1809, run.output.end()), std::string(255, 'T'));
}

}  // namespace
