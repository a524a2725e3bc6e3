/*
 * Turns the bytes of a Standard MIDI File into lists of events at absolute times, and such lists
 * back into files. read_smf walks the chunks and gives each MTrk to read_track, which decodes
 * through a Cursor bound to that chunk; the writers share append_track_chunk, which turns the
 * times back into deltas. Each stored event carries its own status byte, so events can be
 * reordered or merged without regard to running status. The end of track is kept as a time, not as
 * an event, and the writers add it anew. Input that cannot be decoded throws std::runtime_error.
 */
#include "smf_tracks.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {
// A reading position within one track chunk. It refers to the file's bytes without owning them,
// and `end` is the chunk's end, so a damaged event cannot read on into the next chunk.
struct Cursor {
    const SmfBytes& bytes;
    std::size_t pos;
    std::size_t end;

    std::uint8_t byte()
    {
        if (pos >= end)
            throw std::runtime_error("event runs past the end of its track chunk");
        return bytes[pos++];
    }
    // Seven bits a byte, highest first; a set top bit says that another byte follows. 0x81 0x48
    // gives 1 * 128 + 72 = 200.
    std::uint32_t vlq()
    {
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

// Does no bounds check; read_smf makes sure that the four bytes exist before each call.
std::uint32_t be32(const SmfBytes& b, std::size_t at)
{
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The inverse of Cursor::vlq, built from the last byte forward: 200 starts as 0x48, then 0x81 goes
// in front. 0 still yields its one byte.
void put_vlq(SmfBytes& out, std::uint32_t value)
{
    SmfBytes groups{static_cast<std::uint8_t>(value & 0x7F)};
    while (value >>= 7)
        groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    out.insert(out.end(), groups.begin(), groups.end());
}

// The length quantity and its data, appended to the event.
void copy_counted(Cursor& in, SmfEvent& event)
{
    // The length is copied as the bytes stand in the file, not encoded again, so an unusually long
    // form of it is kept.
    std::size_t from = in.pos;
    std::uint32_t n = in.vlq();
    event.data.insert(event.data.end(), in.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      in.bytes.begin() + static_cast<std::ptrdiff_t>(in.pos));
    // Read byte by byte, so a length larger than the chunk throws at the chunk's end.
    for (std::uint32_t i = 0; i < n; ++i)
        event.data.push_back(in.byte());
}

// The end-of-track event is the one way to return; a chunk without it runs into its end and
// throws. Bytes after that event are ignored, as read_smf moves on by the chunk length.
SmfTrack read_track(const SmfBytes& file, std::size_t start, std::uint32_t length)
{
    SmfTrack track;
    track.length = length;
    Cursor in{file, start, start + length};
    std::uint32_t time = 0;
    std::uint8_t running = 0;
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
                return track;
            }
            if (type == 0x03) {
                std::string name;
                // The text follows the type and its one-byte (or longer) length.
                std::size_t text = 2;
                // Moves to the last byte of the length, the first one without its top bit. For FF
                // 03 02 41 42 that is index 2 already, and the text "AB" starts at 3. Zero bytes
                // are left out of the name.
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
                // Under running status the byte just read is already the first data byte: after 90
                // 3C 40, the bytes 3E 40 are stored as 90 3E 40.
                first = b;
            } else {
                throw std::runtime_error("data byte without a status");
            }
            event.data.push_back(running);
            event.data.push_back(first);
            // Program change (0xC0) and channel pressure (0xD0) have one data byte, the other
            // channel messages two.
            std::uint8_t kind = running & 0xF0;
            if (kind != 0xC0 && kind != 0xD0)
                event.data.push_back(in.byte());
        }
        track.events.push_back(event);
    }
}
}

SmfSong read_smf(const SmfBytes& file)
{
    // The size is tested first, as the other two tests read into those 14 bytes: 8 of chunk header
    // and 6 of content.
    if (file.size() < 14 || std::string(file.begin(), file.begin() + 4) != "MThd" || be32(file, 4) != 6)
        throw std::runtime_error("no header chunk at the start");
    SmfSong song;
    song.format = file[8] << 8 | file[9];
    song.division = {file[12], file[13]};
    std::size_t pos = 14;
    // The tracks are found by walking the chunks; the track count in the header is not consulted.
    // Fewer than 8 bytes left over at the end are ignored.
    while (pos + 8 <= file.size()) {
        std::uint32_t length = be32(file, pos + 4);
        if (pos + 8 + length > file.size())
            throw std::runtime_error("chunk runs past the end of the file");
        // Chunks of other types are passed over by their length.
        if (std::string(file.begin() + static_cast<std::ptrdiff_t>(pos),
                        file.begin() + static_cast<std::ptrdiff_t>(pos + 4)) == "MTrk")
            song.tracks.push_back(read_track(file, pos + 8, length));
        pos += 8 + length;
    }
    return song;
}

namespace {
SmfBytes be32_bytes(std::uint32_t n)
{
    return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n)};
}

// Events in time order, then the end of track at `end`.
void append_track_chunk(SmfBytes& out, const std::vector<SmfEvent>& events, std::uint32_t end)
{
    // The length field stands before the content, so the content is built first and measured.
    SmfBytes body;
    std::uint32_t time = 0;
    for (const SmfEvent& e : events) {
        // The times are unsigned: events must not go back in time, and `end` must not lie before
        // the last one, or the difference wraps. Events at 0 and 96 with the end at 192 give
        // deltas 0, 96 and 96.
        put_vlq(body, e.time - time);
        time = e.time;
        body.insert(body.end(), e.data.begin(), e.data.end());
    }
    put_vlq(body, end - time);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    const SmfBytes length = be32_bytes(static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), body.begin(), body.end());
}

SmfBytes header_of(int format, std::size_t tracks, const SmfBytes& division)
{
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format),
            static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks), division[0], division[1]};
}
}

SmfBytes merge_to_format0(const SmfSong& song)
{
    std::vector<SmfEvent> all;
    std::uint32_t end = 0;
    for (const SmfTrack& t : song.tracks) {
        all.insert(all.end(), t.events.begin(), t.events.end());
        // The latest end of all tracks, so that no merged event comes after it.
        end = std::max(end, t.end_time);
    }
    // The sort must be stable: otherwise a program change could land behind the note it is meant
    // for at the same tick.
    std::stable_sort(all.begin(), all.end(), [](const SmfEvent& a, const SmfEvent& b) { return a.time < b.time; });
    SmfBytes out = header_of(0, 1, song.division);
    append_track_chunk(out, all, end);
    return out;
}

// The header says format 1 whatever song.format holds.
SmfBytes write_format1(const SmfSong& song)
{
    SmfBytes out = header_of(1, song.tracks.size(), song.division);
    for (const SmfTrack& t : song.tracks)
        append_track_chunk(out, t.events, t.end_time);
    return out;
}

SmfBytes read_bytes(const std::string& path)
{
    SmfBytes out;
    if (!read_whole_file(path, out))
        throw std::runtime_error("cannot read " + path);
    return out;
}

namespace {
void find_smf_files(const std::string& dir, std::vector<std::string>& found)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Following these two entries would make the recursion go round in circles.
        if (name == "." || name == "..")
            continue;
        std::string path = dir + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            find_smf_files(path, found);
        } else if (S_ISREG(info.st_mode)) {
            // Files are recognised by their first four bytes, not by their extension.
            SmfBytes head = read_bytes(path);
            if (head.size() >= 4 && std::string(head.begin(), head.begin() + 4) == "MThd")
                found.push_back(path);
        }
    }
    closedir(d);
}
}

std::vector<std::string> smf_files_under(const std::string& dir)
{
    std::vector<std::string> found;
    find_smf_files(dir, found);
    // readdir gives no particular order, so sorting makes the list the same on each run.
    std::sort(found.begin(), found.end());
    return found;
}
