#include "compare/song_walk.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "compare/ignored_events.h"
#include "smf/midi_rules.h"

namespace {
constexpr int kNoProgram = -1;
constexpr int kKeyValues = 257;   // the data bytes -1 to 255

// What lasts from one track to the next, as the converter reads them.
struct FileState {
    std::array<int, 17> program{};      // by MIDI channel, 1..16
    midi::RhythmChannels rhythm_channels = midi::kNoRhythmChannels;
};

struct OpenNote {
    bool drum = false;
    std::size_t index = 0;
};

constexpr std::size_t kNoNote = static_cast<std::size_t>(-1);

// The converter's channels of a track as it fills them: a melodic note takes
// the first that sounds no melodic note (a drum key's too), a release ends
// the first that sounds its key, whatever the MIDI channel, and a hit of a
// drum key ends the melodic note on that key's channel. Which of two
// sounding notes of one key a release ends follows from it.
struct SlotModel {
    std::size_t note = kNoNote;   // the melodic note sounding
    int drum_key = -1;
};

struct Slots {
    std::vector<SlotModel> slots;
    std::set<std::size_t> free;                            // sounding no melodic note
    std::set<std::pair<int, std::size_t>> sounding;        // key, slot: released by a note-off
    // MIDI channel of the release, key, slot and note: held by that channel's pedal.
    std::set<std::tuple<int, int, std::size_t, std::size_t>> held;
    std::map<int, std::size_t> drum_slot;                  // by drum key
};

struct TrackWalk {
    SongTrack track;
    int track_program = kNoProgram;
    bool drum_track = false;
    int parameter_lsb = 0;
    int parameter_msb = 0;
    // Notes sounding, first on first, by MIDI channel and key. A key is a
    // data byte as read: -1 at the end of the file, up to 255 where a status
    // byte stands in its place.
    std::array<std::vector<OpenNote>, 16 * kKeyValues> open;
    Slots slots;
    std::set<std::size_t> cut;          // melodic notes a hit has ended before their note-off
    std::array<bool, 17> pedal_down{};
    std::int64_t order = 0;             // of the event being read
};

std::vector<OpenNote>& open_notes(TrackWalk& w, int channel, int key)
{
    return w.open[static_cast<std::size_t>((channel - 1) * kKeyValues + key + 1)];
}

bool is_drum(const FileState& f, const TrackWalk& w, int channel)
{
    return midi::is_drum_part(channel, w.drum_track, f.rhythm_channels);
}

void latch_program(const FileState& f, TrackWalk& w, int channel)
{
    if (w.track_program == kNoProgram)
        w.track_program = f.program[static_cast<std::size_t>(channel)];
}

IgnoredPlace place_of(const TrackWalk& w, int channel, std::int64_t tick)
{
    return {w.track.number, channel, tick};
}

void free_slot(Slots& s, std::size_t slot)
{
    s.slots[slot].note = kNoNote;
    s.free.insert(slot);
}

std::size_t choose_slot(Slots& s)
{
    if (!s.free.empty()) {
        const std::size_t slot = *s.free.begin();
        s.free.erase(s.free.begin());
        return slot;
    }
    s.slots.emplace_back();
    return s.slots.size() - 1;
}

void start_melodic(TrackWalk& w, int key, std::size_t index)
{
    Slots& s = w.slots;
    const std::size_t slot = choose_slot(s);
    s.slots[slot].note = index;
    s.sounding.insert({key, slot});
}

// A drum key keeps one channel, the first it was hit on; slot 0 that no drum
// key has, when it is the only one, becomes the first drum key's.
void drum_hit(TrackWalk& w, int key)
{
    Slots& s = w.slots;
    std::size_t slot;
    auto at = s.drum_slot.find(key);
    if (at != s.drum_slot.end()) {
        slot = at->second;
    } else {
        if (s.slots.size() == 1 && s.slots[0].drum_key < 0) {
            slot = 0;
        } else {
            s.slots.emplace_back();
            slot = s.slots.size() - 1;
            s.free.insert(slot);
        }
        s.slots[slot].drum_key = key;
        s.drum_slot.emplace(key, slot);
    }
    const std::size_t cut = s.slots[slot].note;
    if (cut == kNoNote)
        return;
    // The melodic note there stops; its own note-off finds it gone. One the
    // pedal holds stays held, to end where the pedal ends it.
    if (s.sounding.erase({w.track.notes[cut].key, slot}) > 0)
        w.cut.insert(cut);
    free_slot(s, slot);
}

// The melodic note a release of the key ends: the one on the first channel
// sounding the key, else none.
std::size_t released_note(Slots& s, int key, std::size_t& slot)
{
    auto at = s.sounding.lower_bound({key, 0});
    if (at == s.sounding.end() || at->first != key)
        return kNoNote;
    slot = at->second;
    s.sounding.erase(at);
    return s.slots[slot].note;
}

// A melodic note-off: first on, first off gives the written end; the
// converter's channels say which note it ends. A note that a hit has cut
// off ends at its own note-off.
void release_melodic(TrackWalk& w, int channel, int key, std::int64_t tick, const WalkOptions& options)
{
    std::vector<OpenNote>& list = open_notes(w, channel, key);
    auto first = std::find_if(list.begin(), list.end(), [](const OpenNote& n) { return !n.drum; });
    std::size_t written = kNoNote;
    if (first != list.end()) {
        written = first->index;
        list.erase(first);
        w.track.notes[written].written_end = tick;
    }
    std::size_t slot = kNoNote;
    std::size_t index = released_note(w.slots, key, slot);
    if (index == kNoNote) {
        if (written == kNoNote || w.cut.erase(written) == 0)
            return;
        index = written;
    } else if (written != kNoNote && w.cut.erase(written) > 0) {
        w.track.notes[written].end = tick;
    }
    MelodicNote& note = w.track.notes[index];
    note.program_off = static_cast<std::int16_t>(w.track_program);
    note.off_order = static_cast<std::int32_t>(w.order);
    note.other_release = index != written;
    if (options.pedal_applied && w.pedal_down[static_cast<std::size_t>(channel)] && slot != kNoNote) {
        w.slots.held.insert({channel, key, slot, index});
        return;
    }
    note.end = tick;
    if (slot != kNoNote)
        free_slot(w.slots, slot);
}

void release(TrackWalk& w, int channel, int key, bool drum, std::int64_t tick, const WalkOptions& options)
{
    if (!drum) {
        release_melodic(w, channel, key, tick, options);
        return;
    }
    // The drum part passes note-offs over: a hit ends here as written, a
    // melodic note (struck before its channel became a drum part) sounds on.
    std::vector<OpenNote>& list = open_notes(w, channel, key);
    if (list.empty())
        return;
    const OpenNote n = list.front();
    list.erase(list.begin());
    if (n.drum) {
        w.track.hits[n.index].end = tick;
        return;
    }
    MelodicNote& note = w.track.notes[n.index];
    note.program_off = static_cast<std::int16_t>(w.track_program);
    note.off_order = static_cast<std::int32_t>(w.order);
    note.off_on_drums = true;
    note.written_end = tick;
    note.end = tick;
}

void end_held(TrackWalk& w, const std::tuple<int, int, std::size_t, std::size_t>& held, std::int64_t tick)
{
    const std::size_t slot = std::get<2>(held);
    const std::size_t note = std::get<3>(held);
    w.track.notes[note].end = tick;
    // A hit of a drum key may have taken the channel from it since.
    if (w.slots.slots[slot].note == note)
        free_slot(w.slots, slot);
}

// A key struck again on its channel ends the note of the key that the pedal
// holds on the lowest channel, at that tick.
void end_held_key(TrackWalk& w, int channel, int key, std::int64_t tick)
{
    Slots& s = w.slots;
    auto at = s.held.lower_bound({channel, key, 0, 0});
    if (at == s.held.end() || std::get<0>(*at) != channel || std::get<1>(*at) != key)
        return;
    end_held(w, *at, tick);
    s.held.erase(at);
}

void note_event(FileState& f, TrackWalk& w, const SongEvent& e, const WalkOptions& options)
{
    const int channel = (e.status & 0x0F) + 1;
    const bool drum = is_drum(f, w, channel);
    const bool note_on = (e.status & 0xF0) == midi::kNoteOn;
    if (!drum || note_on)
        latch_program(f, w, channel);
    if (!note_on || e.data2 == 0) {
        release(w, channel, e.data1, drum, e.tick, options);
        return;
    }
    w.track.opens_channel = true;
    std::vector<OpenNote>& list = open_notes(w, channel, e.data1);
    if (drum) {
        if (std::find(w.track.drum_keys.begin(), w.track.drum_keys.end(), e.data1) == w.track.drum_keys.end())
            w.track.drum_keys.push_back(e.data1);
        list.push_back({true, w.track.hits.size()});
        w.track.hits.push_back({channel, e.data1, e.tick, -1, w.track_program});
        if (w.drum_track && !midi::is_drum_part(channel, false, f.rhythm_channels)) {
            NamedDrums& d = w.track.named_drums;
            if (d.hits++ == 0)
                d = {1, channel, w.track_program, e.tick};
        }
        drum_hit(w, e.data1);
    } else {
        end_held_key(w, channel, e.data1, e.tick);
        start_melodic(w, e.data1, w.track.notes.size());
        list.push_back({false, w.track.notes.size()});
        MelodicNote n;
        n.start = e.tick;
        n.on_order = static_cast<std::int32_t>(w.order);
        n.key = static_cast<std::int16_t>(e.data1);
        n.velocity = static_cast<std::int16_t>(e.data2);
        n.program_on = static_cast<std::int16_t>(w.track_program);
        n.channel = static_cast<std::uint8_t>(channel);
        w.track.notes.push_back(n);
    }
}

void pedal(TrackWalk& w, int channel, int value, std::int64_t tick)
{
    const bool down = value >= midi::kPedalDownFrom;
    w.pedal_down[static_cast<std::size_t>(channel)] = down;
    if (down)
        return;
    Slots& s = w.slots;
    auto from = s.held.lower_bound({channel, -2, 0, 0});
    auto to = s.held.lower_bound({channel + 1, -2, 0, 0});
    for (auto it = from; it != to; ++it)
        end_held(w, *it, tick);
    s.held.erase(from, to);
}

void controller(SongData& song, TrackWalk& w, const SongEvent& e, const WalkOptions& options)
{
    const int channel = (e.status & 0x0F) + 1;
    const int number = e.data1;
    const midi::ControllerUse use = midi::controller_use(number);
    if (midi::refreshes_sounding_notes(use)) {
        w.track.opens_channel = true;
        w.track.refreshes.push_back({e.tick, static_cast<std::int16_t>(number)});
        return;
    }
    switch (use) {
    case midi::ControllerUse::ReverbSend:
    case midi::ControllerUse::ChorusSend:
        return;
    case midi::ControllerUse::DataEntry:
        if (w.parameter_lsb != 0 || w.parameter_msb != 0)
            count_ignored_data_entry(song.ignored, place_of(w, channel, e.tick));
        return;
    case midi::ControllerUse::ParameterLsb:
        w.parameter_lsb = e.data2;
        return;
    case midi::ControllerUse::ParameterMsb:
        w.parameter_msb = e.data2;
        return;
    case midi::ControllerUse::SustainPedal:
        if (options.pedal_applied) {
            pedal(w, channel, e.data2, e.tick);
            return;
        }
        break;
    default:
        break;
    }
    count_ignored_controller(song.ignored, number, place_of(w, channel, e.tick));
    if (use == midi::ControllerUse::SustainPedal && e.data2 >= midi::kPedalDownFrom && !song.pedal_pressed) {
        song.pedal_pressed = true;
        song.first_pedal_press = place_of(w, channel, e.tick);
    }
}

void channel_event(SongData& song, FileState& f, TrackWalk& w, const SongEvent& e, const WalkOptions& options)
{
    const int channel = (e.status & 0x0F) + 1;
    switch (e.status & 0xF0) {
    case midi::kNoteOff: case midi::kNoteOn: note_event(f, w, e, options); break;
    case midi::kKeyPressure: count_ignored_pressure(song.ignored, true, place_of(w, channel, e.tick)); break;
    case midi::kChannelPressure: count_ignored_pressure(song.ignored, false, place_of(w, channel, e.tick)); break;
    case midi::kControlChange: controller(song, w, e, options); break;
    case midi::kProgramChange:
        f.program[static_cast<std::size_t>(channel)] = e.data1;
        w.track_program = e.data1;
        w.track.opens_channel = true;
        break;
    default:
        w.track.opens_channel = true;
        w.track.refreshes.push_back({e.tick, -1});
        break;
    }
}

void sysex(SongData& song, FileState& f, const TrackWalk& w, const SongEvent& e)
{
    midi::GsMessage m;
    if (e.data.size() == midi::kGsMessageLength) {
        std::array<int, midi::kGsMessageLength> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(e.data[i]);
        m = midi::read_gs_message(bytes);
    }
    if (m.setting == midi::GsSetting::RhythmPart)
        midi::add_rhythm_channel(f.rhythm_channels, m.channel);
    else if (m.setting == midi::GsSetting::None)
        count_ignored_sysex(song.ignored, place_of(w, 0, e.tick));
}

void meta(SongData& song, TrackWalk& w, const SongEvent& e)
{
    SongTrack& t = w.track;
    auto byte = [&](std::size_t i) { return i < e.data.size() ? static_cast<std::uint8_t>(e.data[i]) : 0; };
    const midi::MetaRule* rule = midi::find_meta_rule(e.data1);
    switch (rule ? rule->use : midi::MetaUse::Skipped) {
    case midi::MetaUse::Tempo: {
        const std::int64_t tempo = byte(0) * 65536 + byte(1) * 256 + byte(2);
        add_tempo(song.timeline, e.tick, tempo);
        t.slot_zero.push_back({e.tick, SlotZeroKind::Tempo, tempo});
        t.opens_channel = true;
        break;
    }
    case midi::MetaUse::TimeSignature:
        add_meter(song.timeline, e.tick, byte(0), byte(1));
        t.slot_zero.push_back({e.tick, SlotZeroKind::TimeSignature, 0});
        t.opens_channel = true;
        break;
    case midi::MetaUse::TrackName:
        if (song.track_names[static_cast<std::size_t>(t.number)].empty())
            song.track_names[static_cast<std::size_t>(t.number)] = e.data;
        if (midi::names_drum_track(reinterpret_cast<const std::uint8_t*>(e.data.data()), e.data.size()))
            w.drum_track = true;
        if (t.number >= 2) {
            t.slot_zero.push_back({e.tick, SlotZeroKind::Name, 0});
            t.opens_channel = true;
        }
        break;
    case midi::MetaUse::EndOfTrack:
    case midi::MetaUse::Skipped:
        if (song_marker(e.data1))
            song.markers.push_back({e.tick, e.data, e.data1 == kCuePointMeta});
        count_ignored_meta(song.ignored, e.data1, place_of(w, 0, e.tick));
        break;
    }
}

SongTrack walk_track(SongData& song, FileState& f, TrackCursor& cursor, int number, const WalkOptions& options)
{
    auto w = std::make_unique<TrackWalk>();
    w->track.number = number;
    w->track.file_track = cursor.span.file_track;
    SongEvent e;
    for (; next_event(cursor, e); ++w->order) {
        if (e.status == 0)
            count_stray_byte(song.ignored, place_of(*w, 0, e.tick));
        else if (e.status <= midi::kLastChannelStatus)
            channel_event(song, f, *w, e, options);
        else if (e.status == midi::kSysex)
            sysex(song, f, *w, e);
        else
            meta(song, *w, e);
    }
    w->track.end = track_end_time(cursor);
    // The end of the track ends what the pedal still holds.
    for (const auto& held : w->slots.held)
        w->track.notes[std::get<3>(held)].end = w->track.end;
    return std::move(w->track);
}
}

SongData walk_song(SmfReader& reader, const WalkOptions& options)
{
    SongData song;
    song.layout = read_song_layout(reader);
    song.timeline.division = song.layout.division;
    for (const SongTrackSpan& span : song.layout.tracks)
        song.file_tracks = std::max(song.file_tracks, span.file_track);
    song.track_names.assign(song.layout.tracks.size() + 1, std::string());
    FileState file;
    TrackCursor cursor;
    for (const SongTrackSpan& span : song.layout.tracks) {
        start_track(cursor, reader, span, song.layout.format == 0);
        song.tracks.push_back(walk_track(song, file, cursor, static_cast<int>(song.tracks.size()) + 1, options));
    }
    finish_timeline(song.timeline);
    sort_ignored(song.ignored);
    return song;
}
