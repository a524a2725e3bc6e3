// Matching the drum hits of one track with its drum channels: one channel per
// key, in the order of the keys' first hits. A hit lasts until the next hit
// of its key, at most the driver's hit length, which is by design and only
// counted.
#pragma once

#include "compare/compare_context.h"

void match_drum_hits(CompareContext& cx, std::size_t track, TrackOutput& out);
