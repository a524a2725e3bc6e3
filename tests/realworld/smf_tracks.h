// A plain reader of well-formed Standard MIDI Files into absolute-time
// events, and writers of them as they are or merged into one format 0 track. The
// real-world tests use it to know what the converter should print for each
// file, and merge_to_format0 to make the format 0 versions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using SmfBytes = std::vector<std::uint8_t>;

struct SmfEvent {
    std::uint32_t time = 0;   // SMF ticks from the start of the track
    SmfBytes data;            // the whole event, its status byte written out
};

struct SmfTrack {
    std::uint32_t length = 0;          // the chunk length field
    std::vector<SmfEvent> events;      // without the end of track
    std::uint32_t end_time = 0;        // time of the end-of-track event
    std::vector<std::string> names;    // texts of the FF 03 events, in order
};

struct SmfSong {
    int format = 0;
    SmfBytes division;   // the two bytes as they stand
    std::vector<SmfTrack> tracks;
};

// Throws std::runtime_error for a file it cannot read.
SmfSong read_smf(const SmfBytes& file);

// One track with every event of every track in time order (events at the same
// time in track order), running status not used, one end of track at the
// latest end.
SmfBytes merge_to_format0(const SmfSong& song);
// The tracks as they are, each event at its time (the chunk lengths are
// those of the writing, not SmfTrack.length).
SmfBytes write_format1(const SmfSong& song);

SmfBytes read_bytes(const std::string& path);
// Every Standard MIDI File under the directory, by path, sorted.
std::vector<std::string> smf_files_under(const std::string& dir);
