// The sustain pedal on real music. The songs of the set, pedalled bar by bar
// on the channels where a release can be moved by hand without doubt (see
// channels_to_pedal), are converted with the pedal applied; each result must
// be sound, and byte for byte what the converter makes with the pedal
// ignored from the same song with every release moved by hand to where the
// pedal puts it: to the pedal's lifting, to the key's next stroke, or to
// the end of the track; and the comparison of each with its song, which
// works the pedalled lengths out on its own, must explain every difference.
// The same holds for the songs merged into format 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "compare/compare.h"
#include "compare/report_text.h"
#include "config/config_reader.h"
#include "rzk/fm_check.h"
#include "smf_write/smf_write.h"
#include "support/convert.h"
#include "support/run_program.h"
#include "support/smf_tracks.h"
#include "realworld_songs.h"

namespace {
bool is_pedal(const SmfEvent& e)
{
    return e.data.size() == 3 && (e.data[0] & 0xF0) == 0xB0 && e.data[1] == 64;
}

bool is_note_off(const SmfEvent& e)
{
    const int kind = e.data[0] & 0xF0;
    return e.data.size() == 3 && (kind == 0x80 || (kind == 0x90 && e.data[2] == 0));
}

bool is_note_on(const SmfEvent& e)
{
    return e.data.size() == 3 && (e.data[0] & 0xF0) == 0x90 && e.data[2] != 0;
}

int channel_of(const SmfEvent& e)
{
    return e.data[0] & 0x0F;
}

std::vector<int> note_channels(const SmfTrack& track)
{
    std::vector<int> channels;
    for (const SmfEvent& e : track.events)
        if (is_note_on(e) && std::find(channels.begin(), channels.end(), channel_of(e)) == channels.end())
            channels.push_back(channel_of(e));
    return channels;
}

// The keys that every program of the configuration plays unfolded: a key
// outside is moved by octaves and may meet another key's note.
struct KeyRange {
    int low = 0;
    int high = 127;
};

KeyRange unfolded_keys(const Configuration& config)
{
    KeyRange range;
    for (const ProgramRow& row : config.programs.rows) {
        range.low = std::max(range.low, 12 - 12 * row.octave);
        range.high = std::min(range.high, 107 - 12 * row.octave);
    }
    return range;
}

// A note-off ends the first slot that sounds its folded key, whichever note
// struck it. The channels of a track whose releases are sure to meet their
// own notes when moved: those that play only unfolded keys and never strike
// a key still sounding on them.
std::vector<int> channels_to_pedal(const SmfTrack& track, KeyRange keys)
{
    int sounding[16][128] = {};
    bool excluded[16] = {};
    for (const SmfEvent& e : track.events) {
        const int c = channel_of(e);
        const int key = e.data.size() == 3 ? e.data[1] & 0x7F : 0;
        if (is_note_on(e)) {
            if (sounding[c][key]++ > 0 || key < keys.low || key > keys.high)
                excluded[c] = true;
        } else if (is_note_off(e) && sounding[c][key] > 0) {
            --sounding[c][key];
        }
    }
    std::vector<int> channels;
    for (int c : note_channels(track))
        if (!excluded[c])
            channels.push_back(c);
    return channels;
}

// The pedal of each channel goes down a sixteenth after each bar line and up
// a sixteenth before the next.
void pedal_by_bars(SmfTrack& track, std::uint32_t bar, const std::vector<int>& channels)
{
    std::vector<SmfEvent> pedal;
    for (std::uint32_t at = 0; at + bar / 16 < track.end_time; at += bar)
        for (int c : channels) {
            const std::uint8_t status = static_cast<std::uint8_t>(0xB0 | c);
            pedal.push_back({at + bar / 16, {status, 64, 127}});
            if (at + bar - bar / 16 < track.end_time)
                pedal.push_back({at + bar - bar / 16, {status, 64, 0}});
        }
    std::stable_sort(pedal.begin(), pedal.end(), [](const SmfEvent& a, const SmfEvent& b) { return a.time < b.time; });
    std::vector<SmfEvent> merged;
    std::merge(track.events.begin(), track.events.end(), pedal.begin(), pedal.end(), std::back_inserter(merged),
               [](const SmfEvent& a, const SmfEvent& b) { return a.time < b.time; });
    track.events = merged;
}

struct PedalFigures {
    long channels = 0;    // channels pedalled, of
    long playing = 0;     // the channels of tracks that play notes
    long held = 0;        // releases the pedal moved
    long restruck = 0;    // of them, ended by the key's next stroke
    long at_end = 0;      // of them, still held when the track ended
};

// Where a held release goes when its channel's pedal is still down at the
// end: to the end of the track, or (in a format 0 file, which the converter
// splits into a track per channel, each ending with its last event) to the
// channel's last event.
enum class TrackEnd { OfTheTrack, OfEachChannel };

// The pedal's effect written into the song: each release under a channel's
// pedal waits for the pedal's lifting (in the order of the releases), for
// the next stroke of its key on that channel, or for the end, whichever
// comes first.
SmfTrack releases_moved(const SmfTrack& track, TrackEnd end, PedalFigures& figures)
{
    std::size_t last[16] = {};
    for (std::size_t i = 0; i < track.events.size(); ++i)
        if (track.events[i].data[0] < 0xF0)
            last[channel_of(track.events[i])] = i;
    SmfTrack out = track;
    out.events.clear();
    bool down[16] = {};
    std::vector<SmfEvent> held[16];
    auto release_held = [&](int c, std::uint32_t time) {
        for (const SmfEvent& release : held[c])
            out.events.push_back({time, release.data});
        held[c].clear();
    };
    for (std::size_t i = 0; i < track.events.size(); ++i) {
        const SmfEvent& e = track.events[i];
        const int c = e.data[0] < 0xF0 ? channel_of(e) : 0;
        if (is_note_off(e) && down[c]) {
            held[c].push_back(e);
            ++figures.held;
        } else {
            if (is_pedal(e)) {
                if (down[c] && e.data[2] < 64)
                    release_held(c, e.time);
                down[c] = e.data[2] >= 64;
            } else if (is_note_on(e)) {
                auto same_key = std::find_if(held[c].begin(), held[c].end(),
                                             [&](const SmfEvent& h) { return h.data[1] == e.data[1]; });
                if (same_key != held[c].end()) {
                    out.events.push_back({e.time, same_key->data});
                    held[c].erase(same_key);
                    ++figures.restruck;
                }
            }
            out.events.push_back(e);
        }
        if (end == TrackEnd::OfEachChannel && e.data[0] < 0xF0 && i == last[c]) {
            figures.at_end += static_cast<long>(held[c].size());
            release_held(c, e.time);
        }
    }
    for (int c = 0; c < 16; ++c) {
        figures.at_end += static_cast<long>(held[c].size());
        release_held(c, track.end_time);
    }
    return out;
}

// Every event of every track in time order (at the same time in track
// order), one end at the latest end.
SmfTrack merged_track(const SmfSong& song)
{
    SmfTrack merged;
    for (const SmfTrack& t : song.tracks) {
        merged.events.insert(merged.events.end(), t.events.begin(), t.events.end());
        merged.end_time = std::max(merged.end_time, t.end_time);
    }
    std::stable_sort(merged.events.begin(), merged.events.end(),
                     [](const SmfEvent& a, const SmfEvent& b) { return a.time < b.time; });
    return merged;
}

Bytes file_of(int format, std::uint16_t division, const std::vector<SmfTrack>& tracks)
{
    std::vector<Bytes> chunks;
    for (const SmfTrack& t : tracks) {
        Bytes events;
        std::uint32_t time = 0;
        for (const SmfEvent& e : t.events) {
            put_event(events, e.time - time, e.data);
            time = e.time;
        }
        put_end_event(events, t.end_time - time);
        chunks.push_back(events);
    }
    return smf_file(static_cast<std::uint16_t>(format), division, chunks);
}

Configuration config_with(const std::string& extra)
{
    Configuration config;
    Bytes text = read_file_bytes(source_path("examples/rzk.cfg"));
    text.insert(text.end(), extra.begin(), extra.end());
    read_configuration(config, text);
    return config;
}

// The console without the track lengths, which moving events changes.
std::string without_lengths(const std::string& console)
{
    std::string out;
    for (std::size_t i = 0; i < console.size(); ++i) {
        out += console[i];
        if (console[i] == '[')
            i = console.find(']', i) - 1;
    }
    return out;
}

// The comparison of the song with its conversion, told by the configuration
// that the pedal is applied, must explain every difference: it works the
// pedalled lengths out from the song on its own.
void expect_explained(const Configuration& applied, const Bytes& song, const Bytes& fm)
{
    CompareInput input;
    input.song_path = "song.mid";
    input.song = song;
    input.fm_path = "song.fm";
    input.fm = fm;
    input.config_path = "rzk.cfg";
    input.config = &applied;
    const ComparisonReport report = compare_song(input);
    EXPECT_TRUE(report.pedal_applied);
    EXPECT_EQ(report.unexplained.count(), 0) << report_text(report);
}

// Returns false when the song no longer fits the output with its notes
// lengthened (it must fail the same way with the releases moved).
bool expect_pedalled(const Configuration& applied, const Configuration& ignored, const Bytes& pedalled,
                     const Bytes& by_hand)
{
    const Converted with_pedal = convert(pedalled, applied, ConversionSettings{});
    const Converted moved = convert(by_hand, ignored, ConversionSettings{});
    EXPECT_EQ(with_pedal.fatal, moved.fatal);
    if (with_pedal.fatal || moved.fatal) {
        EXPECT_EQ(without_lengths(with_pedal.console), without_lengths(moved.console));
        return false;
    }
    EXPECT_TRUE(with_pedal.image == moved.image) << "the pedal applied differs from the releases moved";
    for (const std::string& problem : check_fm(with_pedal.image))
        ADD_FAILURE() << problem;
    expect_explained(applied, pedalled, with_pedal.image);
    return true;
}

TEST(RealWorldPedal, PedalledSongsEndTheirNotesWhereThePedalPutsThem)
{
    const std::vector<std::string> songs = realworld_songs();
    if (songs.empty())
        GTEST_SKIP() << "no real-world set in " REALWORLD_DIR;
    const Configuration applied = config_with("\n*sustain 1\n");
    const Configuration ignored = config_with("\n*sustain 0\n");
    const KeyRange keys = unfolded_keys(applied);
    PedalFigures format1, format0;
    int too_large = 0;
    for (const std::string& path : songs) {
        SCOPED_TRACE(path);
        const SmfSong song = read_smf(read_file_bytes(path));
        const std::uint32_t bar = 4u * song.division;
        SmfSong pedalled = song;
        SmfSong by_hand = song;
        for (std::size_t t = 0; t < song.tracks.size(); ++t) {
            // In a track of several channels a release may meet another
            // channel's note of its key.
            format1.playing += static_cast<long>(note_channels(song.tracks[t]).size());
            if (note_channels(song.tracks[t]).size() != 1)
                continue;
            const std::vector<int> channels = channels_to_pedal(song.tracks[t], keys);
            format1.channels += static_cast<long>(channels.size());
            pedal_by_bars(pedalled.tracks[t], bar, channels);
            by_hand.tracks[t] = releases_moved(pedalled.tracks[t], TrackEnd::OfTheTrack, format1);
        }
        if (!expect_pedalled(applied, ignored, file_of(1, song.division, pedalled.tracks),
                             file_of(1, song.division, by_hand.tracks)))
            ++too_large;
        // Format 0 is split into one track per channel.
        SmfTrack merged = merged_track(song);
        const std::vector<int> channels = channels_to_pedal(merged, keys);
        format0.playing += static_cast<long>(note_channels(merged).size());
        format0.channels += static_cast<long>(channels.size());
        pedal_by_bars(merged, bar, channels);
        const SmfTrack merged_by_hand = releases_moved(merged, TrackEnd::OfEachChannel, format0);
        if (!expect_pedalled(applied, ignored, file_of(0, song.division, {merged}),
                             file_of(0, song.division, {merged_by_hand})))
            ++too_large;
    }
    EXPECT_GT(format1.held, 0);
    EXPECT_GT(format0.held, 0);
    for (const PedalFigures* f : {&format1, &format0})
        std::printf("%s: %ld of %ld channels pedalled; %ld releases held by the pedal, %ld of them ended by a new "
                    "stroke of their key, %ld held over the end of their track\n",
                    f == &format1 ? "format 1" : "format 0", f->channels, f->playing, f->held, f->restruck,
                    f->at_end);
    std::printf("%zu songs pedalled by bars, twice each: %d conversions no longer fit the output\n", songs.size(),
                too_large);
}
}
