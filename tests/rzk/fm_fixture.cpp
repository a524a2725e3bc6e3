/*
 * Builds .fm images in memory and reads back the MIDI files that rzkdump exports. fm_image starts
 * from an empty header, fills in the PCM entries, the title and the channels in that order, and
 * stores offsets through put_u16. read_midi parses with read_smf, and pair_notes then turns the
 * note-ons and note-offs of each track into notes with a length. The stream operators let a failed
 * comparison print notes and events readably.
 */
#include "fm_fixture.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace {
// Low byte first: 129 is stored as 81 00. The value must fit in 16 bits, and at() throws when the
// offset lies outside the file.
void put_u16(Bytes& file, std::size_t offset, std::uint32_t value)
{
    file.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
    file.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}
}

Bytes preamble_hex()
{
    return from_hex("FE 00 7F 01 E3 0A");
}

Bytes small_fm()
{
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex("6D 70 30 30 75 FF FF")}));
    return fm_image(f);
}

Bytes fm_image(const FmFixture& fixture)
{
    Bytes file = empty_header();
    // An entry is its number, the name and a zero byte, packed from 528 on. KICK.PCM takes 10
    // bytes, so the next entry starts at 538. The entries must end before 1808, where the title's
    // length goes.
    std::size_t entry = 528;
    for (std::size_t i = 0; i < fixture.pcm.size(); ++i) {
        put_u16(file, 272 + 2 * i, static_cast<std::uint32_t>(entry));
        file[entry++] = fixture.pcm[i].first;
        for (char c : fixture.pcm[i].second)
            file[entry++] = static_cast<std::uint8_t>(c);
        file[entry++] = 0x00;
    }
    file[9] = static_cast<std::uint8_t>(fixture.pcm.size());
    if (fixture.has_title) {
        file[1808] = static_cast<std::uint8_t>(fixture.title.size());
        for (std::size_t i = 0; i < fixture.title.size(); ++i) {
            if (1809 + i == file.size())
                file.push_back(0x00);
            file[1809 + i] = static_cast<std::uint8_t>(fixture.title[i]);
        }
    }
    // A 255-byte title ends in the padding byte at 2063, which does not move
    // the first channel: channels follow the end of what was written before.
    std::size_t end = 2063;
    for (std::size_t i = 0; i < fixture.channels.size(); ++i) {
        // Goes to the next multiple of 16 past the end: 2063 gives 2064. An end already on a
        // boundary still moves on by 16, so 2080 gives 2096. The channel table holds start / 16,
        // which is 129 for 2064.
        std::size_t start = end + 16 - end % 16;
        file.resize(start, 0x00);
        put_u16(file, 16 + 2 * i, static_cast<std::uint32_t>(start / 16));
        file.insert(file.end(), fixture.channels[i].begin(), fixture.channels[i].end());
        end = file.size();
    }
    return file;
}

namespace {
// The notes of one track paired from their note-on and note-off (or note-on
// of velocity 0), the other events kept as they are.
void pair_notes(int number, const SmfTrack& track, SmfImage& image)
{
    struct Sounding {
        int channel, key, velocity;
        std::uint32_t start;
    };
    std::vector<Sounding> sounding;
    for (const SmfEvent& e : track.events) {
        const int kind = e.data[0] & 0xF0;
        const int channel = e.data[0] & 0x0F;
        if (kind == 0x90 && e.data[2] > 0) {
            sounding.push_back({channel, e.data[1], e.data[2], e.time});
        } else if (kind == 0x80 || kind == 0x90) {
            // Takes the oldest sounding note of that channel and key: note-ons at 0 and 10 with
            // note-offs at 20 and 30 give two notes of length 20. The search has to stop after
            // erase, which makes the iterator invalid.
            for (auto it = sounding.begin(); it != sounding.end(); ++it)
                if (it->channel == channel && it->key == e.data[1]) {
                    image.notes.push_back({number, channel, it->key, it->velocity, it->start, e.time - it->start});
                    sounding.erase(it);
                    break;
                }
        } else {
            image.events.push_back({number, e.time, e.data});
        }
    }
    if (!sounding.empty())
        throw std::runtime_error("a note is left sounding at the end of track " + std::to_string(number));
}
}

SmfImage read_midi(const Bytes& file)
{
    const SmfSong song = read_smf(file);
    if (song.other_chunks != 0 || static_cast<int>(song.tracks.size()) != song.track_count)
        throw std::runtime_error("the chunks are not the header's tracks");
    SmfImage image;
    image.format = song.format;
    image.tracks = song.track_count;
    image.division = song.division;
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        const SmfTrack& track = song.tracks[t];
        if (track.bytes_after_end != 0)
            throw std::runtime_error("track " + std::to_string(t) + " does not end with its end-of-track");
        pair_notes(static_cast<int>(t), track, image);
        image.track_ends.push_back(track.end_time);
    }
    return image;
}

RunResult run_rzkdump(const TempDir& dir, const std::vector<std::string>& args, const StartOptions& options,
                      double seconds)
{
    return run_program(dir.path, RZKDUMP_BINARY, args, options, seconds);
}

std::ostream& operator<<(std::ostream& os, const SmfNote& n)
{
    return os << "{track " << n.track << " ch " << n.channel << " key " << n.key << " vel " << n.velocity << " at "
              << n.start << " len " << n.length << "}";
}

std::ostream& operator<<(std::ostream& os, const TrackEvent& e)
{
    return os << "{track " << e.track << " at " << e.time << ": " << to_hex(e.bytes) << "}";
}
