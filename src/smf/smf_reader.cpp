#include "smf/smf_reader.h"

int read_byte(SmfReader& reader)
{
    if (reader.pos < 0 || reader.pos >= static_cast<std::int64_t>(reader.bytes.size()))
        return -1;
    return reader.bytes[static_cast<std::size_t>(reader.pos++)];
}

void skip_bytes(SmfReader& reader, std::int32_t count)
{
    // A seek before the start of the file fails and leaves the position.
    if (reader.pos + count >= 0)
        reader.pos += count;
}

void unread_byte(SmfReader& reader)
{
    skip_bytes(reader, -1);
}

void seek_to(SmfReader& reader, std::int32_t offset)
{
    if (offset >= 0)
        reader.pos = offset;
}

std::int32_t read_vlq(SmfReader& reader)
{
    std::int32_t b1 = read_byte(reader);
    if (b1 < 0x80)
        return b1;
    std::int32_t b2 = read_byte(reader);
    if (b2 < 0x80)
        return (b1 - 0x80) * 128 + b2;
    std::int32_t b3 = read_byte(reader);
    if (b3 < 0x80)
        return (b1 - 0x80) * 16384 + (b2 - 0x80) * 128 + b3;
    std::int32_t b4 = read_byte(reader);
    return (b1 - 0x80) * 2097152 + (b2 - 0x80) * 16384 + (b3 - 0x80) * 128 + b4;
}

bool search_chunk(SmfReader& reader, const char (&tag)[5])
{
    int window[4];
    for (int i = 0; i < 3; ++i) {
        window[i] = read_byte(reader);
        if (window[i] == -1)
            return false;
    }
    for (;;) {
        window[3] = read_byte(reader);
        if (window[3] == -1)
            return false;
        if (window[0] == static_cast<unsigned char>(tag[0]) && window[1] == static_cast<unsigned char>(tag[1])
            && window[2] == static_cast<unsigned char>(tag[2]) && window[3] == static_cast<unsigned char>(tag[3]))
            return true;
        window[0] = window[1];
        window[1] = window[2];
        window[2] = window[3];
    }
}
