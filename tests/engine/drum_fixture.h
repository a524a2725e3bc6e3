// The voice and drum configuration of the drum and controller tests, and
// their songs.
#pragma once

#include <vector>

#include "config/tables.h"
#include "support/smf_builder.h"

// Programs 0, 5 and 7 (octave 1, so a key is its own note byte); drum sets 0
// to 3 with programs 0, 7, 16 and 24, of which the first three are in use.
const Configuration& drum_configuration();

// A format 1 file of these tracks, 480 ticks to the quarter note.
Bytes song(const std::vector<TrackBuilder>& tracks);
