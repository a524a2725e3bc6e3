// The song's own clock: its tempo map (120 bpm until the first tempo event)
// and its bars and beats by its time signatures (4/4 until the first), in
// the song's ticks. Tempo and time signature events of every track count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TempoPoint {
    std::int64_t tick = 0;
    std::int64_t microseconds = 500000;   // per quarter note
    double seconds = 0;                   // from the start of the song, set by finish_timeline
};

struct MeterPoint {
    std::int64_t tick = 0;
    std::int64_t first_bar = 1;
    int numerator = 4;
    int denominator = 4;
};

struct SongTimeline {
    int division = 480;
    std::vector<TempoPoint> tempi;    // ascending, the first at tick 0
    std::vector<MeterPoint> meters;   // ascending, the first at tick 0
};

// Adds a tempo or time signature event; `finish_timeline` orders them.
void add_tempo(SongTimeline& timeline, std::int64_t tick, std::int64_t microseconds);
// A signature with a numerator of 0 or a denominator exponent above 7 is
// passed over; one inside a bar starts a new bar.
void add_meter(SongTimeline& timeline, std::int64_t tick, int numerator, int exponent);
void finish_timeline(SongTimeline& timeline);

// "bar:beat:tick", the tick counted in the song's ticks from the beat.
std::string bar_beat_tick(const SongTimeline& timeline, std::int64_t tick);
// Seconds from the start of the song to a tick, a fraction of one too,
// through the tempo map.
double seconds_at(const SongTimeline& timeline, double tick);
// Microseconds per quarter note at a tick.
std::int64_t tempo_at(const SongTimeline& timeline, std::int64_t tick);
