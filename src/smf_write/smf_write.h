// Writing Standard MIDI Files: numbers, events, track chunks and the header,
// appended to a byte vector. Every writer of MIDI bytes in the tree (the
// converter's MIDI rendering, the demo song, the input generators and the
// tests' fixtures) writes through these, so a file is framed one way only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using SmfBytes = std::vector<std::uint8_t>;

// A variable-length quantity in its shortest form: 1 to 4 bytes up to
// 0x0FFFFFFF, the largest a file may hold, 5 bytes above it.
void put_vlq(SmfBytes& out, std::uint32_t value);

// "MThd", the length 6, the format, the number of tracks and the division.
void put_header(SmfBytes& out, std::uint16_t format, std::uint16_t tracks, std::uint16_t division);
// "MTrk", the length of `events`, then `events`.
void put_track(SmfBytes& out, const SmfBytes& events);
// The same for a track whose events are written straight into `out`: the
// chunk head with a length to come, then (after the events) the length.
std::size_t begin_track(SmfBytes& out);
void end_track(SmfBytes& out, std::size_t begun);
// A whole file: the header for these tracks, then their chunks.
SmfBytes smf_file(std::uint16_t format, std::uint16_t division, const std::vector<SmfBytes>& tracks);

// Events without their delta time, for writers that order their events
// before the times between them are known.
// FF, the type and the length; the caller appends the `length` data bytes.
void put_meta_head(SmfBytes& out, std::uint8_t type, std::uint32_t length);
void put_meta(SmfBytes& out, std::uint8_t type, const std::uint8_t* data, std::size_t size);
// F0 and the length; the caller appends the data, its closing F7 included.
void put_sysex_head(SmfBytes& out, std::uint32_t length);

// Events after their delta time, as a track holds them.
// The bytes exactly as given, each value taken modulo 256: a channel message
// whose status byte is left out continues the running status of the one
// before it.
void put_event(SmfBytes& track, std::uint32_t delta, std::initializer_list<int> bytes);
void put_event(SmfBytes& track, std::uint32_t delta, const SmfBytes& bytes);
void put_meta_event(SmfBytes& track, std::uint32_t delta, std::uint8_t type, const SmfBytes& data);
void put_text_event(SmfBytes& track, std::uint32_t delta, std::uint8_t type, const std::string& text);
void put_sysex_event(SmfBytes& track, std::uint32_t delta, const SmfBytes& data);
// FF 51 03 and the microseconds per quarter note in three bytes.
void put_tempo_event(SmfBytes& track, std::uint32_t delta, std::uint32_t microseconds_per_quarter);
// FF 2F 00.
void put_end_event(SmfBytes& track, std::uint32_t delta);
