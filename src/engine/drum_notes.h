// Drum notes: every drum key of a track gets a slot of its own that keeps the
// key's voice, pitch, envelope and pan; each hit lasts until the next hit of
// the key, at most 96 output ticks, and the rest of the interval is a rest.
#pragma once

#include "engine/conversion.h"

constexpr std::int32_t kDrumHitLength = 96;

// A note event (status 0x80..0x9F) on a drum channel. Note-offs (and
// note-ons of velocity 0) only advance the time.
void drum_note_event(Conversion& cv, int status, int key, int velocity);
