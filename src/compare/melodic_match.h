// Matching the melodic notes of one track with the notes its channels play,
// and explaining every difference: notes missing, moved, longer or shorter,
// folded by octaves.
#pragma once

#include "compare/compare_context.h"
#include "compare/track_times.h"

void match_melodic_notes(CompareContext& cx, std::size_t track, TrackOutput& out);

// Why a note that should start at `tick` has no channel: more notes than a
// track has slots sound then, or the converter's time runs out. Empty when
// neither is the case.
std::string missing_reason(const TrackTimes& times, std::int64_t tick);
