#include "fm_fixture.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <sys/wait.h>

namespace {
void put_u16(Bytes& file, std::size_t offset, std::uint32_t value)
{
    file.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
    file.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t read_be(const Bytes& b, std::size_t& pos, int count)
{
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
        if (pos >= b.size())
            throw std::runtime_error("MIDI file ends early");
        v = v << 8 | b[pos++];
    }
    return v;
}

std::uint32_t read_vlq(const Bytes& b, std::size_t& pos)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t byte = read_be(b, pos, 1);
        v = v << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return v;
    }
    throw std::runtime_error("variable-length quantity of more than 4 bytes");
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
    Bytes file = from_hex("52 5A 4B 4D 18 1C 00 10 01 00 80 10 07 FF FF FF");
    file.resize(2063, 0xFF);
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
        std::size_t start = end + 16 - end % 16;
        file.resize(start, 0x00);
        put_u16(file, 16 + 2 * i, static_cast<std::uint32_t>(start / 16));
        file.insert(file.end(), fixture.channels[i].begin(), fixture.channels[i].end());
        end = file.size();
    }
    return file;
}

SmfImage read_smf(const Bytes& file)
{
    SmfImage smf;
    std::size_t pos = 0;
    if (read_be(file, pos, 4) != 0x4D546864 || read_be(file, pos, 4) != 6)
        throw std::runtime_error("no MThd chunk of 6 bytes");
    smf.format = static_cast<int>(read_be(file, pos, 2));
    smf.tracks = static_cast<int>(read_be(file, pos, 2));
    smf.division = static_cast<int>(read_be(file, pos, 2));
    for (int track = 0; track < smf.tracks; ++track) {
        if (read_be(file, pos, 4) != 0x4D54726B)
            throw std::runtime_error("no MTrk chunk");
        std::uint32_t chunk_length = read_be(file, pos, 4);
        std::size_t end = pos + chunk_length;
        if (end > file.size())
            throw std::runtime_error("MTrk chunk runs past the end");
        std::uint32_t now = 0;
        int status = 0;
        bool ended = false;
        struct Sounding {
            int channel, key, velocity;
            std::uint32_t start;
        };
        std::vector<Sounding> sounding;
        while (pos < end && !ended) {
            now += read_vlq(file, pos);
            if (file.at(pos) & 0x80)
                status = file[pos++];
            SmfEvent e;
            e.track = track;
            e.time = now;
            e.bytes.push_back(static_cast<std::uint8_t>(status));
            if (status == 0xFF) {
                std::uint8_t type = file.at(pos++);
                std::size_t length_at = pos;
                std::uint32_t length = read_vlq(file, pos);
                e.bytes.push_back(type);
                e.bytes.insert(e.bytes.end(), file.begin() + length_at, file.begin() + pos + length);
                pos += length;
                if (type == 0x2F) {
                    ended = true;
                    smf.track_ends.push_back(now);
                    continue;
                }
                smf.events.push_back(e);
                continue;
            }
            int kind = status & 0xF0;
            int data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            for (int i = 0; i < data; ++i)
                e.bytes.push_back(file.at(pos++));
            int channel = status & 0x0F;
            if (kind == 0x90 && e.bytes[2] > 0) {
                sounding.push_back({channel, e.bytes[1], e.bytes[2], now});
            } else if (kind == 0x80 || kind == 0x90) {
                for (auto it = sounding.begin(); it != sounding.end(); ++it)
                    if (it->channel == channel && it->key == e.bytes[1]) {
                        smf.notes.push_back({track, channel, it->key, it->velocity, it->start, now - it->start});
                        sounding.erase(it);
                        break;
                    }
            } else {
                smf.events.push_back(e);
            }
        }
        if (!ended || pos != end)
            throw std::runtime_error("track " + std::to_string(track) + " does not end with its end-of-track");
        if (!sounding.empty())
            throw std::runtime_error("a note is left sounding at the end of track " + std::to_string(track));
    }
    return smf;
}

DumpResult run_rzkdump(const TempDir& dir, const std::vector<std::string>& args, const DumpLimits& limits)
{
    auto quote = [](const std::string& text) {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string command = "cd " + quote(dir.path) + " && ";
    if (limits.address_space_kb > 0)
        command += "ulimit -v " + std::to_string(limits.address_space_kb) + " && ";
    command += "exec ";
    if (limits.seconds > 0)
        command += "timeout -s KILL " + std::to_string(limits.seconds) + " ";
    command += std::string(OSTREL_TEST_RUNNER) + " " + quote(RZKDUMP_BINARY);
    for (const std::string& a : args)
        command += " " + quote(a);
    command += " 2>.stderr";
    DumpResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run rzkdump");
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.out.append(chunk, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Bytes err = dir.read(".stderr");
    result.err.assign(err.begin(), err.end());
    return result;
}

std::ostream& operator<<(std::ostream& os, const SmfNote& n)
{
    return os << "{track " << n.track << " ch " << n.channel << " key " << n.key << " vel " << n.velocity << " at "
              << n.start << " len " << n.length << "}";
}

std::ostream& operator<<(std::ostream& os, const SmfEvent& e)
{
    return os << "{track " << e.track << " at " << e.time << ": " << to_hex(e.bytes) << "}";
}
