#include "support/smf_builder.h"

#include <cstdio>
#include <stdexcept>

Bytes vlq(std::uint32_t value)
{
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(value & 0x7F));
    while (value >>= 7)
        out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

TrackBuilder& TrackBuilder::event(std::uint32_t delta, std::initializer_list<int> data)
{
    Bytes d;
    for (int b : data)
        d.push_back(static_cast<std::uint8_t>(b));
    return event(delta, d);
}

TrackBuilder& TrackBuilder::event(std::uint32_t delta, const Bytes& data)
{
    Bytes d = vlq(delta);
    bytes.insert(bytes.end(), d.begin(), d.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

TrackBuilder& TrackBuilder::meta(std::uint32_t delta, int type, const Bytes& data)
{
    Bytes e = {0xFF, static_cast<std::uint8_t>(type)};
    Bytes length = vlq(static_cast<std::uint32_t>(data.size()));
    e.insert(e.end(), length.begin(), length.end());
    e.insert(e.end(), data.begin(), data.end());
    return event(delta, e);
}

TrackBuilder& TrackBuilder::meta_text(std::uint32_t delta, int type, const std::string& text)
{
    return meta(delta, type, ascii(text));
}

TrackBuilder& TrackBuilder::sysex(std::uint32_t delta, const Bytes& data)
{
    Bytes e = {0xF0};
    Bytes length = vlq(static_cast<std::uint32_t>(data.size()));
    e.insert(e.end(), length.begin(), length.end());
    e.insert(e.end(), data.begin(), data.end());
    return event(delta, e);
}

TrackBuilder& TrackBuilder::tempo(std::uint32_t delta, std::uint32_t us)
{
    return meta(delta, 0x51, {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                              static_cast<std::uint8_t>(us)});
}

TrackBuilder& TrackBuilder::end(std::uint32_t delta)
{
    return meta(delta, 0x2F, {});
}

TrackBuilder& TrackBuilder::raw(std::initializer_list<int> data)
{
    for (int b : data)
        bytes.push_back(static_cast<std::uint8_t>(b));
    return *this;
}

Bytes track_chunk(const TrackBuilder& track)
{
    std::uint32_t n = static_cast<std::uint32_t>(track.bytes.size());
    Bytes out;
    out.reserve(8 + track.bytes.size());
    for (std::uint8_t b : {std::uint8_t('M'), std::uint8_t('T'), std::uint8_t('r'), std::uint8_t('k'),
                           static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)})
        out.push_back(b);
    out.insert(out.end(), track.bytes.begin(), track.bytes.end());
    return out;
}

Bytes header_chunk(int format, int tracks, int division)
{
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6,
            static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
            static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
            static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
}

Bytes smf_file(int format, int division, const std::vector<TrackBuilder>& tracks)
{
    Bytes out = header_chunk(format, static_cast<int>(tracks.size()), division);
    for (const TrackBuilder& t : tracks) {
        Bytes chunk = track_chunk(t);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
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
        value = value * 16 + d;
        if (++nibbles == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            nibbles = 0;
            value = 0;
        }
    }
    if (nibbles != 0)
        throw std::invalid_argument("odd number of hex digits: " + hex);
    return out;
}

std::string to_hex(const Bytes& bytes)
{
    std::string out;
    char cell[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", bytes[i]);
        out += cell;
    }
    return out;
}
