// The output's time grid: 48 ticks to a quarter note. Every channel keeps its
// time as the song's time taken to the nearest output tick, an exact half
// going down, so no note moves by more than half a step of the grid.
#pragma once

#include <cstdint>

#include "compare/song_timeline.h"
#include "output/format_limits.h"

// The output tick of a song tick.
std::uint64_t grid_time(std::int64_t tick, int division);
// The song tick in output ticks, unrounded.
double exact_output_time(std::int64_t tick, int division);
// The converter counts song ticks times 48 in 32 bits: past this tick its
// times are no longer the song's.
constexpr std::int64_t kLastCountableTick = 0x7FFFFFFF / fm_limits::kTicksPerQuarter;

// Milliseconds from one song tick to another through the song's tempo map;
// negative when `to` comes first.
double song_span_ms(const SongTimeline& timeline, std::int64_t from, std::int64_t to);
// The same between two output times: the output's ticks stand for the song's
// at 48 to a quarter note, so a played length reads beside a written one.
double output_span_ms(const SongTimeline& timeline, double from, double to);
