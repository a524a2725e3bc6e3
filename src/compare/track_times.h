// The times of one track's notes and hits, sorted once, so that the reasons
// for each of many missing notes are found without a walk over the track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compare/song_walk.h"
#include "compare/sorted_set.h"

struct TrackTimes {
    SortedSet<std::uint64_t> note_starts;   // melodic notes, on the output's grid
    SortedSet<std::uint64_t> hit_starts;    // drum hits, on the grid
    std::vector<std::int64_t> starts;         // melodic notes that last, in song ticks
    std::vector<std::int64_t> ends;           // their ends, when they have one
    std::vector<std::int64_t> first_hits;     // the first hit of each drum key
};

TrackTimes track_times(const SongTrack& track, int division);

// The channels a track holds open at `tick`: notes sounding and drum keys
// hit before it.
long channels_open_at(const TrackTimes& times, std::int64_t tick);

// Why a note or hit that should start at `tick` has no channel: more notes
// than a track has slots sound then, or the converter's time runs out.
// Empty when neither is the case.
std::string missing_reason(const TrackTimes& times, std::int64_t tick);
