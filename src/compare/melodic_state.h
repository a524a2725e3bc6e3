// The state of matching one track's melodic notes, shared by the matching
// and by the rules that explain its differences.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "compare/compare_context.h"
#include "compare/sorted_set.h"
#include "compare/track_times.h"

// A song note as the converter takes it.
struct Expected {
    const MelodicNote* note = nullptr;
    int octave = 1;
    int folded = 0;
    int pitch = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;       // the written end on the grid (the track's end when there is none)
    const char* held = nullptr;  // why the converter never releases it
};

// What the converter makes of a note of the track, by the programs' octave shifts.
Expected expect(const CompareContext& cx, const SongTrack& track, const MelodicNote& n);

struct Candidate {
    std::size_t channel = 0;
    std::size_t note = 0;
};

// The output notes of a track not yet accounted for, sorted by pitch and
// start and, within those, in the order of channel and note. An entry taken
// by a match stays, marked.
struct IndexedNote {
    std::uint64_t start = 0;
    std::uint32_t note = 0;
    std::uint8_t channel = 0;
    std::uint8_t pitch = 0;
    bool taken = false;
};
using NoteIndex = std::vector<IndexedNote>;

inline const PlayedNote& played(const TrackOutput& out, const Candidate& c)
{
    return out.channels[c.channel]->notes[c.note];
}

// Notes of one folded key that overlap, one after the other: the converter
// gives each note-off to the first channel sounding the key, so any note of
// the group may end at any of the group's note-offs.
struct SameKeyGroup {
    std::size_t notes = 0;
    std::set<std::uint64_t> ends;   // the note-offs, on the grid
};

struct TrackMatch {
    CompareContext& cx;
    const SongTrack& track;
    const TrackTimes& times;
    TrackOutput& out;
    NoteIndex index;
    std::vector<SameKeyGroup> groups;
    std::vector<std::size_t> group_of;                     // by the note's place in the track
    SortedSet<std::pair<int, std::uint64_t>> starts;       // pitch and start of every note
    SortedSet<std::uint64_t> refreshes;                    // output times of the track's refreshes
    // By pitch: the notes accounted for in the first pass, by start.
    std::map<int, std::vector<std::pair<std::uint64_t, std::uint64_t>>> placed;
};
