// Matching the melodic notes of one track with the notes its channels play,
// and explaining every difference: notes missing, moved, longer or shorter,
// folded by octaves.
#pragma once

#include "compare/compare_context.h"

void match_melodic_notes(CompareContext& cx, std::size_t track, TrackOutput& out);
