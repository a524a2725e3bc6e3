// Builds Standard MIDI Files for test fixtures, byte by byte, so that a
// fixture reads like the events it holds. Running status is written by hand:
// an event is exactly the bytes given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "smf_write/smf_write.h"

using Bytes = SmfBytes;

struct TrackBuilder {
    Bytes bytes;

    // The delta time, then the event bytes exactly as given.
    TrackBuilder& event(std::uint32_t delta, std::initializer_list<int> data);
    TrackBuilder& event(std::uint32_t delta, const Bytes& data);
    // FF type, the length as a quantity, the data.
    TrackBuilder& meta(std::uint32_t delta, int type, const Bytes& data);
    TrackBuilder& meta_text(std::uint32_t delta, int type, const std::string& text);
    // F0, the length as a quantity, the data.
    TrackBuilder& sysex(std::uint32_t delta, const Bytes& data);
    TrackBuilder& tempo(std::uint32_t delta, std::uint32_t microseconds_per_quarter);
    TrackBuilder& end(std::uint32_t delta = 0);
    // Bytes with no delta in front (to build broken tracks).
    TrackBuilder& raw(std::initializer_list<int> data);
};

// "MTrk", the big-endian length, the bytes.
Bytes track_chunk(const TrackBuilder& track);
// "MThd" with length 6, the format, the number of tracks, the division
// (each field the low 16 bits of the value given).
Bytes header_chunk(int format, int tracks, int division);
// A whole file: the header for these tracks, then their chunks.
Bytes smf_file(int format, int division, const std::vector<TrackBuilder>& tracks);

Bytes concat(const std::vector<Bytes>& parts);
Bytes ascii(const std::string& text);

// "90 3C 64" <-> bytes, for expected tables and readable failure messages.
Bytes from_hex(const std::string& hex);
std::string to_hex(const Bytes& bytes);
