/*
 * Merges the tracks of a Standard MIDI File into one stream of channel events, each stamped with
 * the sample frame at which it sounds. Opening checks the header and chunk bounds and reads one
 * event ahead in every track. Each later step takes the earliest of those waiting events, applies
 * its tempo change if it has one, and refills that track's cursor. Meta and sysex events are
 * consumed without being delivered, though they still count towards the length.
 */
#include "audio/midi_schedule.h"

namespace {
// Far beyond the few hours a rendering may last at any tempo, and small
// enough that ticks times microseconds stay within 64 bits.
constexpr std::uint64_t kTickLimit = std::uint64_t{1} << 36;

std::uint32_t be(const std::vector<std::uint8_t>& b, std::size_t at, int count)
{
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Leaves pos after the last byte read and refuses a number that goes past four bytes, so a value
// stays below 2^28. The bytes 0x81 0x48 give 1 * 128 + 72 = 200.
bool read_vlq(const std::vector<std::uint8_t>& b, std::size_t& pos, std::size_t end, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end)
            return false;
        const std::uint8_t c = b[pos++];
        value = value << 7 | (c & 0x7Fu);
        if (!(c & 0x80))
            return true;
    }
    return false;
}

// The channel flag must be tested too: after a meta or sysex event, next still holds an older
// channel event.
bool is_note_off(const ScheduleTrack& t)
{
    const int kind = t.next.status & 0xF0;
    return t.channel && (kind == 0x80 || (kind == 0x90 && t.next.data2 == 0));
}

// Reads the delta time and the event after it into the cursor's next event.
bool read_ahead(MidiSchedule& s, ScheduleTrack& t)
{
    const std::vector<std::uint8_t>& b = *s.bytes;
    // These describe the previous event; left set, they would deliver it again or repeat its tempo
    // change.
    t.channel = t.ends = false;
    t.tempo = 0;
    if (t.pos >= t.end) {
        t.done = true;   // a track without its end-of-track ends with its bytes
        return true;
    }
    std::uint32_t delta = 0;
    if (!read_vlq(b, t.pos, t.end, delta))
        return false;
    t.tick += delta;
    if (t.tick > kTickLimit || t.pos >= t.end)
        return false;
    std::uint8_t status = b[t.pos];
    if (status < 0x80) {
        // Only channel events set the running status, and meta and sysex events leave it alone, so
        // a data byte after them still takes the last channel status.
        if (t.running == 0)
            return false;
        status = t.running;
    } else {
        ++t.pos;
    }
    if (status == 0xFF) {
        if (t.pos >= t.end)
            return false;
        const std::uint8_t type = b[t.pos++];
        std::uint32_t length = 0;
        // Compared with the bytes left, since pos never passes end; the skip below therefore stays
        // inside the track.
        if (!read_vlq(b, t.pos, t.end, length) || length > t.end - t.pos)
            return false;
        if (type == 0x2F)
            t.ends = true;
        else if (type == 0x51 && length == 3 && be(b, t.pos, 3) > 0)
            t.tempo = be(b, t.pos, 3);
        t.pos += length;
        return true;
    }
    if (status == 0xF0 || status == 0xF7) {
        std::uint32_t length = 0;
        if (!read_vlq(b, t.pos, t.end, length) || length > t.end - t.pos)
            return false;
        t.pos += length;
        return true;
    }
    if (status > 0xF0)
        return false;
    t.running = status;
    const int kind = status & 0xF0;
    const std::size_t data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    if (t.end - t.pos < data)
        return false;
    t.channel = true;
    t.next.status = status;
    t.next.data1 = b[t.pos] & 0x7F;
    t.next.data2 = data == 2 ? b[t.pos + 1] & 0x7F : 0;
    t.pos += data;
    return true;
}

bool fail(MidiSchedule& s, const std::string& why)
{
    s.error = why;
    return false;
}
}

bool open_schedule(const std::vector<std::uint8_t>& smf, std::uint32_t sample_rate, MidiSchedule& s)
{
    s = MidiSchedule();
    // Only the address is kept, so the caller's bytes must outlive the schedule and stay
    // unchanged.
    s.bytes = &smf;
    s.sample_rate = sample_rate;
    if (smf.size() < 14 || be(smf, 0, 4) != 0x4D546864 || be(smf, 4, 4) != 6)
        return fail(s, "no MIDI file header");
    const std::uint32_t format = be(smf, 8, 2), tracks = be(smf, 10, 2);
    s.division = be(smf, 12, 2);
    if (format > 1 || s.division == 0 || s.division >= 0x8000)
        return fail(s, "a MIDI file of another format or time division");
    std::size_t pos = 14;
    for (std::uint32_t i = 0; i < tracks; ++i) {
        // The order matters: the size test guards both the reads and the subtraction of 8.
        if (smf.size() - pos < 8 || be(smf, pos, 4) != 0x4D54726B || be(smf, pos + 4, 4) > smf.size() - pos - 8)
            return fail(s, "track " + std::to_string(i + 1) + " of the MIDI file is cut short");
        ScheduleTrack t;
        t.pos = pos + 8;
        t.end = t.pos + be(smf, pos + 4, 4);
        pos = t.end;
        s.tracks.push_back(t);
    }
    for (std::size_t i = 0; i < s.tracks.size(); ++i)
        if (!read_ahead(s, s.tracks[i]))
            return fail(s, "track " + std::to_string(i + 1) + " of the MIDI file breaks off");
    return true;
}

std::uint64_t frame_at(const MidiSchedule& s, std::uint64_t tick)
{
    // Exact in integers: microseconds times ticks per quarter note.
    const std::uint64_t scaled = s.tempo_base + (tick - s.tempo_tick) * s.tempo;
    const std::uint64_t unit = std::uint64_t{s.division} * 1000000;
    // Whole seconds and the remainder are scaled separately to keep the products small. At 480
    // ticks per quarter, tempo 500000 and 44100 Hz, tick 480 from the start leaves a remainder of
    // 240000000 over 480000000, which is frame 22050.
    return scaled / unit * s.sample_rate + scaled % unit * s.sample_rate / unit;
}

bool next_event(MidiSchedule& s, ScheduledEvent& event)
{
    for (;;) {
        // The earliest event; at one tick, note-offs first, so that a note
        // ended and struck again on one key at one time sounds.
        ScheduleTrack* first = nullptr;
        std::size_t index = 0;
        for (std::size_t i = 0; i < s.tracks.size(); ++i) {
            ScheduleTrack& t = s.tracks[i];
            if (t.done)
                continue;
            // Otherwise the lower track wins a tie. Only waiting events are compared, so file
            // order within a track is kept.
            if (!first || t.tick < first->tick || (t.tick == first->tick && is_note_off(t) && !is_note_off(*first))) {
                first = &t;
                index = i;
            }
        }
        if (!first)
            return false;
        ScheduleTrack& t = *first;
        if (t.tick > s.last_tick)
            s.last_tick = t.tick;
        if (t.tempo) {
            // Closes the stretch at the old tempo before switching, so frame_at needs only the
            // ticks since this change.
            s.tempo_base += (t.tick - s.tempo_tick) * s.tempo;
            s.tempo_tick = t.tick;
            s.tempo = t.tempo;
        }
        const bool deliver = t.channel;
        if (deliver) {
            // Copied before read_ahead overwrites next.
            event = t.next;
            event.frame = frame_at(s, t.tick);
        }
        if (t.ends)
            t.done = true;
        else if (!read_ahead(s, t))
            return fail(s, "track " + std::to_string(index + 1) + " of the MIDI file breaks off");
        if (deliver)
            return true;
    }
}

bool schedule_length(const std::vector<std::uint8_t>& smf, std::uint32_t sample_rate, std::uint64_t& frames,
                     std::string& error)
{
    MidiSchedule s;
    ScheduledEvent e;
    if (open_schedule(smf, sample_rate, s))
        while (next_event(s, e)) {
        }
    error = s.error;
    frames = frame_at(s, s.last_tick);
    return error.empty();
}
