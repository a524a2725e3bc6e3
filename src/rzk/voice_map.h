// The voices of a configuration read backwards: which MIDI program and key a
// note of an .fm file stands for. Filled from the configuration the song was
// converted with; empty, every note plays program 0.
#pragma once

#include <cstdint>
#include <vector>

#include "rzk/note_voices.h"

// What a program change to this program makes the converter write.
struct ProgramVoice {
    std::uint8_t pcm = 0;        // operand of 0x73
    std::uint8_t envelope = 0;   // operand of 0x78
    std::int32_t octave = 0;     // note byte = key + 12 × octave − 12
};

// A drum key of a drum set that a program can choose.
struct DrumKeyVoice {
    std::uint8_t program = 0;    // the program that chooses the set
    std::uint8_t key = 0;
    std::uint8_t pcm = 0;
    std::uint8_t envelope = 0;
    std::uint8_t note = 0;       // the note byte written for the key
};

struct VoiceMap {
    bool configured = false;
    std::vector<ProgramVoice> programs;   // programs 0 to 127
    std::vector<DrumKeyVoice> drum_keys;  // the sets in the order they are chosen, keys ascending
};

struct MidiVoice {
    std::uint8_t program = 0;
    std::uint8_t key = 0;
};

// The first program that selects the note's PCM number and envelope, with
// the key its octave shift gave the note byte; program 0 and the note byte
// as key when there is none (or no configuration).
MidiVoice melodic_midi_voice(const VoiceMap& map, const NoteVoice& voice, std::uint8_t note_byte);

// The first drum key whose row gives the note's voice, pitch and note byte,
// with the program that chooses its set; else the key of the pitch group
// (or the note byte when the channel has none) and program 0.
MidiVoice drum_midi_voice(const VoiceMap& map, const NoteVoice& voice, std::uint8_t note_byte);

// The drum key a pitch-group operand stands for: the converter writes the
// key − 12, folded by octaves into 0 to 95.
std::uint8_t pitch_group_key(std::int32_t drum_pitch);
