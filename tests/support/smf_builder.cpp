/*
 * Collects MIDI events as raw bytes in a TrackBuilder, each call appending to the same buffer and
 * returning the builder so that calls chain. The put_ functions of smf_write do the encoding.
 * Chunk headers come only when track_chunk or smf_file wraps the collected bytes. The helpers at
 * the end join byte strings and convert hex text both ways.
 */
#include "support/smf_builder.h"

#include <cstdio>
#include <stdexcept>

TrackBuilder& TrackBuilder::event(std::uint32_t delta, std::initializer_list<int> data)
{
    put_event(bytes, delta, data);
    return *this;
}

TrackBuilder& TrackBuilder::event(std::uint32_t delta, const Bytes& data)
{
    put_event(bytes, delta, data);
    return *this;
}

TrackBuilder& TrackBuilder::meta(std::uint32_t delta, int type, const Bytes& data)
{
    put_meta_event(bytes, delta, static_cast<std::uint8_t>(type), data);
    return *this;
}

TrackBuilder& TrackBuilder::meta_text(std::uint32_t delta, int type, const std::string& text)
{
    put_text_event(bytes, delta, static_cast<std::uint8_t>(type), text);
    return *this;
}

TrackBuilder& TrackBuilder::sysex(std::uint32_t delta, const Bytes& data)
{
    put_sysex_event(bytes, delta, data);
    return *this;
}

TrackBuilder& TrackBuilder::tempo(std::uint32_t delta, std::uint32_t microseconds_per_quarter)
{
    put_tempo_event(bytes, delta, microseconds_per_quarter);
    return *this;
}

TrackBuilder& TrackBuilder::end(std::uint32_t delta)
{
    put_end_event(bytes, delta);
    return *this;
}

TrackBuilder& TrackBuilder::raw(std::initializer_list<int> data)
{
    for (int b : data)
        bytes.push_back(static_cast<std::uint8_t>(b));
    return *this;
}

Bytes track_chunk(const TrackBuilder& track)
{
    Bytes out;
    put_track(out, track.bytes);
    return out;
}

// The track count is taken as given and compared with nothing, so a test can write a header that
// disagrees with its tracks.
Bytes header_chunk(int format, int tracks, int division)
{
    Bytes out;
    put_header(out, static_cast<std::uint16_t>(format), static_cast<std::uint16_t>(tracks),
               static_cast<std::uint16_t>(division));
    return out;
}

Bytes smf_file(int format, int division, const std::vector<TrackBuilder>& tracks)
{
    std::vector<Bytes> chunks;
    for (const TrackBuilder& t : tracks)
        chunks.push_back(t.bytes);
    // The vector of plain byte strings selects the smf_write overload, so this call does not
    // recurse.
    return smf_file(static_cast<std::uint16_t>(format), static_cast<std::uint16_t>(division), chunks);
}

Bytes concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes ascii(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes from_hex(const std::string& hex)
{
    Bytes out;
    int nibbles = 0, value = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c == ' ' || c == '\n' || c == ',')
            continue;
        else
            throw std::invalid_argument("bad hex text: " + hex);
        // The high digit comes first: for 3C, 3 and then 3 * 16 + 12 = 60. Separators leave a
        // half-read byte as it is, so "9 0" also gives 0x90.
        value = value * 16 + d;
        if (++nibbles == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            nibbles = 0;
            value = 0;
        }
    }
    // A lone digit left over, as in "90 3", is refused rather than dropped.
    if (nibbles != 0)
        throw std::invalid_argument("odd number of hex digits: " + hex);
    return out;
}

std::string to_hex(const Bytes& bytes)
{
    std::string out;
    // A space, two digits and the terminating zero fill it exactly.
    char cell[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", bytes[i]);
        out += cell;
    }
    return out;
}
