// The sustain pedal (controller 64) of melodic channels, when the
// configuration applies it. While a channel's pedal is at 64 or more, a key
// released on that channel leaves its note sounding, and its slot taken;
// when the pedal goes below 64 every note it holds ends at that moment. A key
// struck again while its earlier note is held ends that note first, and the
// end of the track ends whatever is still held, as a pedal lifted there
// would. Without the configuration's consent nothing is held.
#pragma once

#include <cstdint>

#include "engine/conversion.h"

// The wait to now closes the slot's note, and a rest begins.
void end_note(Conversion& cv, int slot);

// Controller 64 of the current MIDI channel.
void set_sustain_pedal(Conversion& cv, int value);

// At the end of the track: a held note gets its length up to there, where a
// note whose key is never released is left open (nothing else writes a wait
// when a track ends).
void end_notes_held_at_track_end(Conversion& cv);

bool is_held(const Conversion& cv, int slot);

// A key released on the current channel, whose note sounds on the slot:
// true when the pedal holds the note (nothing is written then).
bool hold_released_note(Conversion& cv, int slot);

// A key struck on the current channel: a note of the same folded key that
// the channel's pedal holds ends first.
void end_held_key(Conversion& cv, std::int32_t key);
