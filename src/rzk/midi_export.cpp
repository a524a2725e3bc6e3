/*
 * Renders a song as a MIDI file with one track for each channel. export_midi loads the song,
 * assigns MIDI channels and then fills a TrackEvents per track: title and tempo map in the first,
 * then the channel's own events and notes. Events are added in no particular order of time;
 * put_track_chunk sorts them and turns absolute times into deltas. The order and sequence given to
 * each event therefore decide what comes first at equal times.
 */
#include "rzk/midi_export.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "rzk/midi_channels.h"
#include "rzk/note_voices.h"
#include "rzk/song.h"
#include "smf/midi_rules.h"
#include "smf_write/smf_write.h"

namespace {
// The driver's pan and modulation come from these controllers of the song.
constexpr int kPanController = midi::controller_number(midi::ControllerUse::Pan);
constexpr int kModulationController = midi::controller_number(midi::ControllerUse::Modulation);
constexpr std::uint64_t kMaxDelta = 0x0FFFFFFF;  // the largest variable-length quantity

// One event of a track: its bytes lie in the track's pool, so that a track
// of a million notes is two small records a note.
struct MidiEvent {
    std::uint64_t time;
    std::uint64_t sequence;
    std::int32_t order;        // note-offs before anything else at the same time
    std::uint32_t offset;      // of its bytes in the pool
    std::uint32_t size;
};

// Events refer to the pool by offset and not by pointer, so the pool may grow and move while
// events are added, and sorting the events leaves the bytes in place.
struct TrackEvents {
    std::vector<MidiEvent> events;
    FmBytes pool;

    void add(std::uint64_t time, int order, std::uint64_t sequence, std::initializer_list<std::uint8_t> bytes)
    {
        events.push_back({time, sequence, order, static_cast<std::uint32_t>(pool.size()),
                          static_cast<std::uint32_t>(bytes.size())});
        pool.insert(pool.end(), bytes.begin(), bytes.end());
    }
    void add_meta(std::uint64_t time, int order, std::uint64_t sequence, std::uint8_t type, const std::uint8_t* data,
                  std::size_t size)
    {
        // put_meta appends a header of its own before the data, so the size is measured from the
        // pool's growth.
        const std::size_t first = pool.size();
        put_meta(pool, type, data, size);
        events.push_back({time, sequence, order, static_cast<std::uint32_t>(first),
                          static_cast<std::uint32_t>(pool.size() - first)});
    }
};

std::uint8_t u8(int value)
{
    return static_cast<std::uint8_t>(value);
}

// Tempo value v stands for 3450 / v beats per minute.
std::uint32_t microseconds_per_quarter(std::uint16_t value)
{
    // Value 25 is 138 bpm and gives 434783 microseconds. The tempo event has three bytes for the
    // number, so values from 965 up are held at 0xFFFFFF.
    double us = 60000000.0 / tempo_bpm(value);
    return static_cast<std::uint32_t>(std::min(std::lround(us), 0xFFFFFFL));
}

// The power of two that equals the denominator, or -1 if there is none: 8 gives 3, 6 gives -1.
int exponent_of(std::int32_t denominator)
{
    int k = 0;
    while ((1 << k) < denominator)
        ++k;
    return (1 << k) == denominator ? k : -1;
}

// Collects tempos and time signatures from all channels, silenced ones included, since they govern
// the whole song.
void add_tempo_map(const FmSong& song, TrackEvents& track)
{
    std::size_t count = 0;
    for (const ChannelPlayback& play : song.plays)
        for (const PlayedEvent& e : play.events)
            count += e.kind == PlayedKind::Tempo || e.kind == PlayedKind::TimeSignature;
    track.events.reserve(track.events.size() + count);
    // Seven bytes is the size of a time signature event, the larger of the two kinds.
    track.pool.reserve(track.pool.size() + 7 * count);
    for (std::size_t c = 0; c < song.plays.size(); ++c)
        for (const PlayedEvent& e : song.plays[c].events) {
            // The channel index sits above bit 40, so at equal times events go by channel first
            // and by their sequence within it second. This keeps the keys distinct as long as
            // sequences stay below 2^40.
            std::uint64_t order = (static_cast<std::uint64_t>(c) << 40) + e.sequence;
            if (e.kind == PlayedKind::Tempo && e.value > 0) {
                std::uint32_t us = microseconds_per_quarter(static_cast<std::uint16_t>(e.value));
                // High byte first: 434783 goes out as 06 A2 5F.
                const std::uint8_t data[] = {u8(us >> 16), u8(us >> 8), u8(us)};
                track.add_meta(e.time, 1, order, 0x51, data, sizeof data);
            } else if (e.kind == PlayedKind::TimeSignature && e.value > 0) {
                int k = exponent_of(e.value2);
                const std::uint8_t data[] = {u8(e.value), u8(k), 24, 8};
                // MIDI stores the denominator as an exponent, so a signature without one is left
                // out.
                if (k >= 0)
                    track.add_meta(e.time, 1, order, 0x58, data, sizeof data);
            }
        }
}

// The program and key of each note, worked out once for each run of notes
// on the same voice and note byte.
struct VoiceLookup {
    const VoiceMap& map;
    bool drum;
    bool known = false;
    NoteVoice voice;
    std::uint8_t pitch = 0;
    MidiVoice result;

    MidiVoice of(const NoteVoice& v, std::uint8_t note_byte)
    {
        // A repeated voice and pitch reuse the last result. A field added to NoteVoice that
        // affects the mapping must be compared here too, or notes would get a stale program or
        // key.
        if (!known || v.pcm != voice.pcm || v.envelope != voice.envelope || v.drum_pitch != voice.drum_pitch ||
            note_byte != pitch) {
            result = drum ? drum_midi_voice(map, v, note_byte) : melodic_midi_voice(map, v, note_byte);
            known = true;
            voice = v;
            pitch = note_byte;
        }
        return result;
    }
};

// A silenced channel keeps only its texts.
void add_channel_events(const ChannelPlayback& play, std::uint8_t ch, bool title_named, bool sounds,
                        TrackEvents& track)
{
    for (const PlayedEvent& e : play.events) {
        if (!sounds && e.kind != PlayedKind::Text)
            continue;
        switch (e.kind) {
        case PlayedKind::Text:
            // 0x03 is a track name and 0x01 plain text. Where the song's title already names the
            // track, the channel's texts become plain text.
            track.add_meta(e.time, 1, e.sequence, title_named ? 0x01 : 0x03, e.text.data, e.text.size());
            break;
        case PlayedKind::Pan:
            track.add(e.time, 1, e.sequence,
                      {u8(midi::kControlChange | ch), u8(kPanController), u8(pan_to_controller(e.value, play.drum))});
            break;
        case PlayedKind::Modulation:
            // Each step of modulation is worth 11: value 11 gives 121, and from 12 up the
            // controller stays at 127.
            track.add(e.time, 1, e.sequence,
                      {u8(midi::kControlChange | ch), u8(kModulationController), u8(std::min(e.value * 11, 127))});
            break;
        case PlayedKind::Detune: {
            int bend = detune_to_bend(e.value);
            // The 14-bit bend goes out low seven bits first; the centre, 8192, becomes 00 40.
            track.add(e.time, 1, e.sequence, {u8(midi::kPitchBend | ch), u8(bend & 0x7F), u8(bend >> 7)});
            break;
        }
        default: break;
        }
    }
}

// Notes sort after the other events of their time, so that a program change
// written for a note comes before it.
void add_channel_notes(const ChannelPlayback& play, std::uint8_t ch, const VoiceMap& map, TrackEvents& track)
{
    // Runs parallel to play.notes: voices[i] belongs to note i.
    const std::vector<NoteVoice> voices = note_voices(play);
    VoiceLookup lookup{map, play.drum, false, NoteVoice(), 0, MidiVoice()};
    int program = -1;
    for (std::size_t i = 0; i < play.notes.size(); ++i) {
        const PlayedNote& n = play.notes[i];
        const MidiVoice voice = lookup.of(voices[i], n.pitch);
        // program starts at -1, so the first note writes its program. After that only a change
        // does, and without a configuration no program is written.
        if (map.configured && voice.program != program) {
            program = voice.program;
            track.add(n.start, 1, n.sequence, {u8(0xC0 | ch), voice.program});
        }
        // A channel plays at level 0 until its first level command.
        const int velocity = level_to_velocity(std::max(n.level, 0));
        track.add(n.start, 2, n.sequence, {u8(0x90 | ch), voice.key, u8(velocity)});
        // Order 0 puts the note-off ahead of a note-on at the same tick; otherwise a repeated key
        // would be cut off as soon as it starts. Both events must use the same key.
        track.add(n.start + n.length, 0, n.sequence, {u8(0x80 | ch), voice.key, 0x40});
    }
}

void put_track_chunk(TrackEvents& track, std::uint64_t end, FmBytes& out)
{
    // No two events share time, order and sequence, so the order is total.
    std::vector<MidiEvent>& events = track.events;
    std::sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
        if (a.time != b.time)
            return a.time < b.time;
        if (a.order != b.order)
            return a.order < b.order;
        return a.sequence < b.sequence;
    });
    const std::size_t body = begin_track(out);
    std::uint64_t now = 0;
    for (const MidiEvent& e : events) {
        // Each delta counts from the event written before it, which is why the events have to be
        // sorted first.
        put_vlq(out, static_cast<std::uint32_t>(e.time - now));
        out.insert(out.end(), track.pool.begin() + e.offset, track.pool.begin() + e.offset + e.size);
        now = e.time;
    }
    // The end lies at the song's end, or at the last event if that is later; without the max the
    // unsigned subtraction could wrap.
    put_end_event(out, static_cast<std::uint32_t>(std::max(end, now) - now));
    end_track(out, body);
}
}

// Maps levels 40 to 127 onto the velocity range: 127 gives 127, 100 gives 87. Level 40 and below
// give 1, because a note-on with velocity 0 means note-off.
int level_to_velocity(int level)
{
    return std::clamp((level - 40) * 127 / 87, 1, 127);
}

// Turns the frequency ratio into semitones and those into 4096 steps each around the centre 8192.
// Detune 4096, an octave up, would reach 57344 and is held at 16383; a ratio of zero or less has
// no logarithm and gives the lowest bend.
int detune_to_bend(std::int32_t detune)
{
    double ratio = 1.0 + detune / 4096.0;
    if (ratio <= 0.0)
        return 0;
    // 8192 steps cover the bend range of 2 semitones.
    long bend = std::lround(8192.0 + 12.0 * std::log2(ratio) * 4096.0);
    return static_cast<int>(std::clamp(bend, 0L, 16383L));
}

// Centre is 64. A pan step moves a melodic channel by 8 and a drum channel by 4, so pan 8 gives
// 127 for the one and 96 for the other.
int pan_to_controller(std::int32_t pan, bool drum)
{
    return std::clamp(64 + pan * (drum ? 4 : 8), 0, 127);
}

FmBytes export_midi(const FmBytes& file, const VoiceMap& voices, const std::vector<bool>& silenced)
{
    FmSong song = load_song(file);
    // The first error ends the export, so no file is made from a song that loaded only in part.
    if (!song.errors.empty())
        throw FmError(song.errors.front());
    const std::uint64_t end = song_length(song);
    if (end > kMaxDelta)
        throw FmError("the music lasts " + std::to_string(end) + " ticks, too long for a MIDI file");

    // A song without channels still gets one track, which carries the title if there is one.
    const std::size_t tracks = std::max<std::size_t>(song.plays.size(), 1);
    FmBytes out;
    put_header(out, 1, static_cast<std::uint16_t>(tracks), fm_limits::kTicksPerQuarter);

    const std::vector<int> channels = midi_channels(song, voices);
    for (std::size_t t = 0; t < tracks; ++t) {
        TrackEvents track;
        const bool title_named = t == 0 && song.header.has_title;
        if (title_named) {
            const std::string& title = song.header.title;
            // Order -1 puts the title before the other events at time 0.
            track.add_meta(0, -1, 0, 0x03, reinterpret_cast<const std::uint8_t*>(title.data()), title.size());
        }
        if (t == 0)
            add_tempo_map(song, track);
        if (t < song.plays.size()) {
            const ChannelPlayback& play = song.plays[t];
            track.events.reserve(track.events.size() + 2 * play.notes.size() + play.events.size());
            // Six bytes a note cover its note-on and note-off; this is only a reservation, and the
            // pool grows if more is needed.
            track.pool.reserve(track.pool.size() + 6 * play.notes.size() + 3 * play.events.size());
            const std::uint8_t ch = u8(channels[t]);
            // silenced may be shorter than the song; channels past its end sound. A silenced
            // channel keeps its track, so the numbering of the tracks does not shift.
            const bool sounds = t >= silenced.size() || !silenced[t];
            add_channel_events(play, ch, title_named, sounds, track);
            if (sounds)
                add_channel_notes(play, ch, voices, track);
        }
        put_track_chunk(track, end, out);
    }
    return out;
}
