// A plain reader of well-formed Standard MIDI Files into absolute-time
// events: what the real-world tests expect the converter to print for a file,
// and what the MIDI rendering of rzkdump wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct SmfEvent {
    std::uint32_t time = 0;   // SMF ticks from the start of the track
    Bytes data;               // the whole event, its status byte written out
};

struct SmfTrack {
    std::uint32_t length = 0;          // the chunk length field
    std::vector<SmfEvent> events;      // without the end of track
    std::uint32_t end_time = 0;        // time of the end-of-track event
    std::vector<std::string> names;    // texts of the FF 03 events, in order
    std::uint32_t bytes_after_end = 0;   // of the chunk, after the end of track
};

struct SmfSong {
    int format = 0;
    int track_count = 0;   // as the header says
    std::uint16_t division = 0;
    std::vector<SmfTrack> tracks;   // every MTrk chunk, in file order
    int other_chunks = 0;           // chunks of other types, passed over
};

// Throws std::runtime_error for a file it cannot read: no header, a chunk
// running past the end, an event past its chunk or without a status, a
// track without its end.
SmfSong read_smf(const Bytes& file);
