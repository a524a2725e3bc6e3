#include "rzk/midi_export.h"

#include <algorithm>
#include <cmath>

#include "rzk/song.h"

namespace {
constexpr int kDrumMidiChannel = 9;           // MIDI channel 10
constexpr int kVelocityWithoutLevel = 100;
constexpr std::uint64_t kMaxDelta = 0x0FFFFFFF;  // the largest variable-length quantity

struct MidiEvent {
    std::uint64_t time;
    int order;                 // note-offs before anything else at the same time
    std::uint64_t sequence;
    FmBytes data;
};

void put_vlq(FmBytes& out, std::uint32_t value)
{
    std::uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n-- > 0)
        out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

void put_u32(FmBytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

FmBytes meta(std::uint8_t type, const FmBytes& data)
{
    FmBytes out{0xFF, type};
    put_vlq(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

FmBytes meta_text(std::uint8_t type, const std::string& text)
{
    return meta(type, FmBytes(text.begin(), text.end()));
}

std::uint8_t u8(int value)
{
    return static_cast<std::uint8_t>(value);
}

// Tempo value v stands for 3450 / v beats per minute.
std::uint32_t microseconds_per_quarter(std::uint16_t value)
{
    double us = 60000000.0 / tempo_bpm(value);
    return static_cast<std::uint32_t>(std::min(std::lround(us), 0xFFFFFFL));
}

int exponent_of(std::int32_t denominator)
{
    int k = 0;
    while ((1 << k) < denominator)
        ++k;
    return (1 << k) == denominator ? k : -1;
}

void add_tempo_map(const FmSong& song, std::vector<MidiEvent>& events)
{
    for (std::size_t c = 0; c < song.plays.size(); ++c)
        for (const PlayedEvent& e : song.plays[c].events) {
            std::uint64_t order = (static_cast<std::uint64_t>(c) << 40) + e.sequence;
            if (e.kind == PlayedKind::Tempo && e.value > 0) {
                std::uint32_t us = microseconds_per_quarter(static_cast<std::uint16_t>(e.value));
                events.push_back({e.time, 1, order, meta(0x51, {u8(us >> 16), u8(us >> 8), u8(us)})});
            } else if (e.kind == PlayedKind::TimeSignature && e.value > 0) {
                int k = exponent_of(e.value2);
                if (k >= 0)
                    events.push_back({e.time, 1, order, meta(0x58, {u8(e.value), u8(k), 24, 8})});
            }
        }
}

void add_channel(const ChannelPlayback& play, int midi_channel, bool title_named, std::vector<MidiEvent>& events)
{
    const std::uint8_t ch = static_cast<std::uint8_t>(midi_channel);
    for (const PlayedEvent& e : play.events) {
        switch (e.kind) {
        case PlayedKind::Text:
            events.push_back({e.time, 1, e.sequence, meta_text(title_named ? 0x01 : 0x03, e.text)});
            break;
        case PlayedKind::Pan:
            events.push_back({e.time, 1, e.sequence, {u8(0xB0 | ch), 10, u8(pan_to_controller(e.value, play.drum))}});
            break;
        case PlayedKind::Modulation:
            events.push_back({e.time, 1, e.sequence, {u8(0xB0 | ch), 1, u8(std::min(e.value * 11, 127))}});
            break;
        case PlayedKind::Detune: {
            int bend = detune_to_bend(e.value);
            events.push_back({e.time, 1, e.sequence, {u8(0xE0 | ch), u8(bend & 0x7F), u8(bend >> 7)}});
            break;
        }
        default: break;
        }
    }
    for (const PlayedNote& n : play.notes) {
        int velocity = n.level < 0 ? kVelocityWithoutLevel : level_to_velocity(n.level);
        events.push_back({n.start, 1, n.sequence, {u8(0x90 | ch), n.pitch, u8(velocity)}});
        events.push_back({n.start + n.length, 0, n.sequence, {u8(0x80 | ch), n.pitch, 0x40}});
    }
}

FmBytes track_chunk(std::vector<MidiEvent> events, std::uint64_t end)
{
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
        if (a.time != b.time)
            return a.time < b.time;
        if (a.order != b.order)
            return a.order < b.order;
        return a.sequence < b.sequence;
    });
    FmBytes body;
    std::uint64_t now = 0;
    for (const MidiEvent& e : events) {
        put_vlq(body, static_cast<std::uint32_t>(e.time - now));
        body.insert(body.end(), e.data.begin(), e.data.end());
        now = e.time;
    }
    put_vlq(body, static_cast<std::uint32_t>(std::max(end, now) - now));
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    FmBytes chunk{'M', 'T', 'r', 'k'};
    put_u32(chunk, static_cast<std::uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}
}

int level_to_velocity(int level)
{
    return std::clamp((level - 40) * 127 / 87, 1, 127);
}

int detune_to_bend(std::int32_t detune)
{
    double ratio = 1.0 + detune / 4096.0;
    if (ratio <= 0.0)
        return 0;
    // 8192 steps cover the bend range of 2 semitones.
    long bend = std::lround(8192.0 + 12.0 * std::log2(ratio) * 4096.0);
    return static_cast<int>(std::clamp(bend, 0L, 16383L));
}

int pan_to_controller(std::int32_t pan, bool drum)
{
    return std::clamp(64 + pan * (drum ? 4 : 8), 0, 127);
}

FmBytes export_midi(const FmBytes& file)
{
    FmSong song = load_song(file);
    std::vector<std::string> errors = song_errors(song);
    if (!errors.empty())
        throw FmError(errors.front());
    const std::uint64_t end = song_length(song);
    if (end > kMaxDelta)
        throw FmError("the music lasts " + std::to_string(end) + " ticks, too long for a MIDI file");

    const std::size_t tracks = std::max<std::size_t>(song.plays.size(), 1);
    FmBytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    out.push_back(u8(static_cast<int>(tracks >> 8)));
    out.push_back(u8(static_cast<int>(tracks)));
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(kTicksPerQuarter));

    int next_channel = 0;
    for (std::size_t t = 0; t < tracks; ++t) {
        std::vector<MidiEvent> events;
        const bool title_named = t == 0 && song.header.has_title;
        if (title_named)
            events.push_back({0, -1, 0, meta_text(0x03, song.header.title)});
        if (t == 0)
            add_tempo_map(song, events);
        if (t < song.plays.size()) {
            const ChannelPlayback& play = song.plays[t];
            int midi_channel = kDrumMidiChannel;
            if (!play.drum) {
                midi_channel = next_channel;
                next_channel = (next_channel + 1) % 16;
                if (next_channel == kDrumMidiChannel)
                    ++next_channel;
            }
            add_channel(play, midi_channel, title_named, events);
        }
        FmBytes chunk = track_chunk(std::move(events), end);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}
