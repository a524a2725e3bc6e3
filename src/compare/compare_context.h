// What the parts of a comparison share: the song, the output, which channels
// each track became, the programs' octave shifts and the report being made.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/output_channels.h"
#include "compare/report.h"
#include "compare/song_walk.h"
#include "compare/track_assignment.h"
#include "config/tables.h"

// The output channels of one track, with the notes that findings have
// accounted for.
struct TrackOutput {
    std::vector<const OutputChannel*> channels;     // in slot order
    std::vector<std::vector<bool>> accounted;       // per channel, per note
};

struct CompareContext {
    const SongData& song;
    const OutputFile& output;
    const TrackChannels& assignment;
    const Configuration* config;                    // nullptr without --config
    std::vector<int> octave;                        // the octave shift of each program
    ComparisonReport& report;
};

Place place_of(const CompareContext& cx, const SongTrack& track, int midi_channel, std::int64_t tick);
// The first output channel the track became (from 0), -1 when none.
int first_channel_of(const CompareContext& cx, const SongTrack& track);
// Milliseconds between two song ticks, and between two output times, through
// the song's tempo map.
double written_ms(const CompareContext& cx, std::int64_t from, std::int64_t to);
double played_ms(const CompareContext& cx, double from, double to);
int division_of(const CompareContext& cx);
// The note after note `index` of a channel starts at `time`: on a channel
// that a drum key shares with melodic notes, each ends where the next begins.
bool next_note_starts_at(const OutputChannel& channel, std::size_t index, std::uint64_t time);
