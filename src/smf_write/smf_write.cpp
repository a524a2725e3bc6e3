/*
 * Builds Standard MIDI Files by appending to a byte buffer: big-endian fields and variable-length
 * quantities at the bottom, meta and system exclusive heads above them, then events and chunks.
 * The event functions write the delta time first. A track is either wrapped once its events are
 * complete, or opened with begin_track and closed by end_track, which needs the value the first
 * returned.
 */
#include "smf_write/smf_write.h"

namespace {
void put_be(SmfBytes& out, std::uint32_t value, int size)
{
    // The highest byte goes first and bits above the given size are dropped: 480 in two bytes
    // gives 0x01, 0xE0.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}
}

void put_vlq(SmfBytes& out, std::uint32_t value)
{
    // Seven-bit groups are split off lowest first and written in reverse, with the top bit set on
    // all but the last: 200 becomes 0x81, 0x48. Five groups hold any 32-bit value, and zero still
    // gives one byte.
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

void put_header(SmfBytes& out, std::uint16_t format, std::uint16_t tracks, std::uint16_t division)
{
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    put_be(out, 6, 4);
    put_be(out, format, 2);
    put_be(out, tracks, 2);
    put_be(out, division, 2);
}

void put_track(SmfBytes& out, const SmfBytes& events)
{
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put_be(out, static_cast<std::uint32_t>(events.size()), 4);
    out.insert(out.end(), events.begin(), events.end());
}

std::size_t begin_track(SmfBytes& out)
{
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    // An index rather than a pointer, since the buffer may move as events are appended.
    return out.size();
}

void end_track(SmfBytes& out, std::size_t begun)
{
    const std::uint32_t length = static_cast<std::uint32_t>(out.size() - begun);
    // The four length bytes sit just before begun, and only what follows them is counted.
    for (int i = 0; i < 4; ++i)
        out[begun - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
}

SmfBytes smf_file(std::uint16_t format, std::uint16_t division, const std::vector<SmfBytes>& tracks)
{
    SmfBytes out;
    put_header(out, format, static_cast<std::uint16_t>(tracks.size()), division);
    for (const SmfBytes& track : tracks)
        put_track(out, track);
    return out;
}

void put_meta_head(SmfBytes& out, std::uint8_t type, std::uint32_t length)
{
    out.push_back(0xFF);
    out.push_back(type);
    put_vlq(out, length);
}

void put_meta(SmfBytes& out, std::uint8_t type, const std::uint8_t* data, std::size_t size)
{
    put_meta_head(out, type, static_cast<std::uint32_t>(size));
    out.insert(out.end(), data, data + size);
}

void put_sysex_head(SmfBytes& out, std::uint32_t length)
{
    out.push_back(0xF0);
    put_vlq(out, length);
}

void put_event(SmfBytes& track, std::uint32_t delta, std::initializer_list<int> bytes)
{
    put_vlq(track, delta);
    for (int b : bytes)
        track.push_back(static_cast<std::uint8_t>(b));
}

void put_event(SmfBytes& track, std::uint32_t delta, const SmfBytes& bytes)
{
    put_vlq(track, delta);
    track.insert(track.end(), bytes.begin(), bytes.end());
}

void put_meta_event(SmfBytes& track, std::uint32_t delta, std::uint8_t type, const SmfBytes& data)
{
    put_vlq(track, delta);
    put_meta(track, type, data.data(), data.size());
}

void put_text_event(SmfBytes& track, std::uint32_t delta, std::uint8_t type, const std::string& text)
{
    put_vlq(track, delta);
    put_meta(track, type, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void put_sysex_event(SmfBytes& track, std::uint32_t delta, const SmfBytes& data)
{
    put_vlq(track, delta);
    // The length leaves out the 0xF0 that the head writes, so data starts after that byte.
    put_sysex_head(track, static_cast<std::uint32_t>(data.size()));
    track.insert(track.end(), data.begin(), data.end());
}

void put_tempo_event(SmfBytes& track, std::uint32_t delta, std::uint32_t microseconds_per_quarter)
{
    put_vlq(track, delta);
    put_meta_head(track, 0x51, 3);
    // Three bytes, to match the length in the head: 500000 becomes 0x07, 0xA1, 0x20.
    put_be(track, microseconds_per_quarter, 3);
}

void put_end_event(SmfBytes& track, std::uint32_t delta)
{
    put_vlq(track, delta);
    put_meta_head(track, 0x2F, 0);
}
