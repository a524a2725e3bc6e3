// The converter's rules that explain why a melodic note plays other than
// written, or not at all.
#pragma once

#include <string>
#include <vector>

#include "compare/melodic_state.h"

// What the reasons need, made once per track: the notes accounted for by
// their place, and the groups of overlapping notes of one key.
void index_placed(TrackMatch& m);
void group_same_keys(TrackMatch& m);

extern const char* const kSameKeyTwice;

// Why a matched note ends at `played_end` rather than as written; empty when
// no rule explains it. A note cut by a time signature or a name and sounded
// again by ties is one note: the notes that sound it again are marked as
// accounted for.
std::string length_reason(TrackMatch& m, const Expected& e, const Candidate& c, std::uint64_t played_end);
// Why a note has no note of its own in the output; empty when it cannot be told.
std::string absence_reason(const TrackMatch& m, const Expected& e);
