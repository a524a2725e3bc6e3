// The events of a Standard MIDI File in the order they sound, each at the
// sample frame where it falls through the file's tempo map, read straight
// from the file's bytes: one cursor per track and nothing else held, so a
// schedule of any length costs a few bytes a track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A channel message (status 0x80 to 0xEF) at its frame. End-of-track and
// the other meta and system events are read but not passed on; tempo
// changes move the frames of what follows.
struct ScheduledEvent {
    std::uint64_t frame = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// A track's next event, read ahead so that the earliest of all tracks can
// be chosen.
struct ScheduleTrack {
    std::size_t pos = 0;          // after the next event
    std::size_t end = 0;
    std::uint64_t tick = 0;       // of the next event
    std::uint8_t running = 0;     // running status
    bool done = false;            // no next event
    bool channel = false;         // the next event is a channel message
    bool ends = false;            // the next event is the end of the track
    std::uint32_t tempo = 0;      // the next event's tempo, 0 when it sets none
    ScheduledEvent next;          // the message, without its frame
};

struct MidiSchedule {
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::vector<ScheduleTrack> tracks;
    std::uint32_t sample_rate = 0;
    std::uint32_t division = 0;           // ticks per quarter note
    std::uint64_t tempo_tick = 0;         // where the tempo in force began
    std::uint64_t tempo_base = 0;         // microseconds x division up to tempo_tick
    std::uint32_t tempo = 500000;         // microseconds per quarter note
    std::uint64_t last_tick = 0;          // of the last event read, end-of-track included
    std::string error;                    // why the file cannot be scheduled
};

// Opens the schedule of `smf` (which must outlive it). False, with `error`
// set, for a file that is no format 0 or 1 file with ticks per quarter note
// whose chunks fit its size.
bool open_schedule(const std::vector<std::uint8_t>& smf, std::uint32_t sample_rate, MidiSchedule& schedule);
// The next channel message; false at the end of every track or when a track
// breaks off (then `error` says where).
bool next_event(MidiSchedule& schedule, ScheduledEvent& event);
// The frame of a tick through the tempo changes read so far.
std::uint64_t frame_at(const MidiSchedule& schedule, std::uint64_t tick);
// The frame where the music ends: the last end-of-track of any track,
// found by reading the whole schedule once. False with `error` set when a
// track breaks off.
bool schedule_length(const std::vector<std::uint8_t>& smf, std::uint32_t sample_rate, std::uint64_t& frames,
                     std::string& error);
