/*
 * Decodes a MIDI file held in memory into tracks of events with absolute times. read_smf checks
 * the header, walks the chunks by their length fields and hands each MTrk body to read_track,
 * which reads it through a Cursor. Running status is expanded on the way, so a stored channel
 * event carries its own status byte. A failed read throws and returns no partial song.
 */
#include "support/smf_tracks.h"

#include <stdexcept>

namespace {
// The end is that of one chunk, not of the file, so an event cannot take bytes from the next
// chunk. The file is held by reference and must outlive the cursor.
struct Cursor {
    const Bytes& bytes;
    std::size_t pos;
    std::size_t end;

    std::uint8_t byte()
    {
        if (pos >= end)
            throw std::runtime_error("event runs past the end of its track chunk");
        return bytes[pos++];
    }
    std::uint32_t vlq()
    {
        // Seven bits per byte, high ones first; a clear top bit marks the last. 81 48 gives 1 *
        // 128 + 72 = 200. Four bytes fill at most 28 bits, so the value cannot overflow.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = byte();
            value = value << 7 | (b & 0x7F);
            if (b < 0x80)
                return value;
        }
        throw std::runtime_error("variable-length quantity longer than four bytes");
    }
};

// Checks no bounds: the caller must know that four bytes follow from `at`.
std::uint32_t be32(const Bytes& b, std::size_t at)
{
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The length quantity and its data, appended to the event.
void copy_counted(Cursor& in, SmfEvent& event)
{
    // The length bytes are copied as they stand in the file, not encoded anew.
    std::size_t from = in.pos;
    std::uint32_t n = in.vlq();
    event.data.insert(event.data.end(), in.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      in.bytes.begin() + static_cast<std::ptrdiff_t>(in.pos));
    for (std::uint32_t i = 0; i < n; ++i)
        event.data.push_back(in.byte());
}

SmfTrack read_track(const Bytes& file, std::size_t start, std::uint32_t length)
{
    SmfTrack track;
    track.length = length;
    Cursor in{file, start, start + length};
    std::uint32_t time = 0;
    std::uint8_t running = 0;
    // The end-of-track event is the only way out without an exception; a chunk lacking it runs the
    // cursor to its end, which throws.
    for (;;) {
        time += in.vlq();
        SmfEvent event;
        event.time = time;
        std::uint8_t b = in.byte();
        if (b == 0xFF) {
            std::uint8_t type = in.byte();
            event.data.push_back(0xFF);
            event.data.push_back(type);
            copy_counted(in, event);
            if (type == 0x2F) {
                track.end_time = time;
                track.bytes_after_end = static_cast<std::uint32_t>(in.end - in.pos);
                return track;
            }
            if (type == 0x03) {
                std::string name;
                // The text follows the type and its one-byte (or longer) length.
                std::size_t text = 2;
                // Stops on the last length byte: index 2 for a length of 04, index 3 for 81 00.
                // The name starts one further on.
                while (event.data[text] & 0x80)
                    ++text;
                for (std::size_t i = text + 1; i < event.data.size(); ++i)
                    if (event.data[i] != 0)
                        name += static_cast<char>(event.data[i]);
                track.names.push_back(name);
            }
        } else if (b == 0xF0 || b == 0xF7) {
            event.data.push_back(b);
            copy_counted(in, event);
        } else {
            std::uint8_t first;
            if (b >= 0x80) {
                running = b;
                first = in.byte();
            } else if (running != 0) {
                first = b;
            } else {
                throw std::runtime_error("data byte without a status");
            }
            event.data.push_back(running);
            event.data.push_back(first);
            std::uint8_t kind = running & 0xF0;
            // Program change and channel pressure have one data byte, the other channel messages
            // two.
            if (kind != 0xC0 && kind != 0xD0)
                event.data.push_back(in.byte());
        }
        track.events.push_back(event);
    }
}
}

SmfSong read_smf(const Bytes& file)
{
    // The size is tested first, so the fixed header offsets up to 13 can be read.
    if (file.size() < 14 || std::string(file.begin(), file.begin() + 4) != "MThd" || be32(file, 4) != 6)
        throw std::runtime_error("no header chunk at the start");
    SmfSong song;
    song.format = file[8] << 8 | file[9];
    song.track_count = file[10] << 8 | file[11];
    song.division = static_cast<std::uint16_t>(file[12] << 8 | file[13]);
    std::size_t pos = 14;
    // Fewer than eight bytes at the end cannot hold a chunk header and are ignored.
    while (pos + 8 <= file.size()) {
        std::uint32_t length = be32(file, pos + 4);
        if (pos + 8 + length > file.size())
            throw std::runtime_error("chunk runs past the end of the file");
        if (std::string(file.begin() + static_cast<std::ptrdiff_t>(pos),
                        file.begin() + static_cast<std::ptrdiff_t>(pos + 4)) == "MTrk")
            song.tracks.push_back(read_track(file, pos + 8, length));
        else
            ++song.other_chunks;
        pos += 8 + length;
    }
    return song;
}
