// Rendering an .fm file as a Standard MIDI File: format 1, 48 ticks per
// quarter note, one track per output channel.
#pragma once

#include "rzk/fm_image.h"
#include "rzk/voice_map.h"

// Notes with a velocity from the level (0 until a channel's first level
// command), ties joined, repeats unrolled, a note
// left open at the end of a channel sounding for the default length; tempo and time signatures of every channel in the first
// track; 0xFD names as track names and the title as the first track's name;
// drum channels on MIDI channel 10 (see midi_channels for the others); pan as
// controller 10, modulation depth as controller 1, detune as pitch bend for a
// bend range of 2 semitones. Without a configuration in `voices`, melodic
// notes have the note byte as key and drum notes the key of their pitch
// group, and no program change is written; with one, each note has the
// program and key the configuration gives its voice, and a program change
// goes before every note whose program differs from the one before it.
// The channels marked in `silenced` keep their tracks and names but play
// nothing. Throws FmError when a channel cannot be walked or played whole,
// or when the music is too long for the file's delta times.
FmBytes export_midi(const FmBytes& file, const VoiceMap& voices = VoiceMap(),
                    const std::vector<bool>& silenced = std::vector<bool>());

// The MIDI velocity of a level: the inverse of the level's scaling
// (level = loudness × 87 / 127 + 40), kept within 1 to 127.
int level_to_velocity(int level);
// Pitch-bend value (0 to 16383, 8192 the centre) of a detune of d / 4096.
int detune_to_bend(std::int32_t detune);
// Controller 10 value of a pan: steps of 8 on melodic channels, 4 on drums.
int pan_to_controller(std::int32_t pan, bool drum);
