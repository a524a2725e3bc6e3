/*
 * Searches the configuration's tables in order for the row that matches a note's voice, so the
 * first match wins, and turns the row into a program and key.
 */
#include "rzk/voice_map.h"

#include "smf/midi_rules.h"

namespace {
// Whole octaves keep the pitch class: 130 becomes 118 and -5 becomes 7.
std::uint8_t fold_key(std::int32_t key)
{
    while (key < 0)
        key += 12;
    while (key > 127)
        key -= 12;
    return static_cast<std::uint8_t>(key);
}

}

std::uint8_t pitch_group_key(std::int32_t drum_pitch)
{
    return fold_key(drum_pitch + 12);
}

MidiVoice melodic_midi_voice(const VoiceMap& map, const NoteVoice& voice, std::uint8_t note_byte)
{
    for (std::size_t p = 0; p < map.programs.size(); ++p) {
        const ProgramVoice& row = map.programs[p];
        if (row.pcm == voice.pcm && row.envelope == voice.envelope) {
            // Octaves far outside the window only fold the key round again.
            const std::int32_t octave = row.octave < -20 ? -20 : row.octave > 20 ? 20 : row.octave;
            // Undoes the converter's shift: note byte 60 with octave 2 gives key 48.
            return {static_cast<std::uint8_t>(p), fold_key(note_byte + 12 - 12 * octave)};
        }
    }
    return {0, note_byte};
}

MidiVoice drum_midi_voice(const VoiceMap& map, const NoteVoice& voice, std::uint8_t note_byte)
{
    // A negative drum_pitch means the channel has no pitch group, so the pitch is not compared.
    for (const DrumKeyVoice& row : map.drum_keys)
        if (row.pcm == voice.pcm && row.envelope == voice.envelope && row.note == note_byte &&
            (voice.drum_pitch < 0 || midi::drum_key_pitch(row.key) == voice.drum_pitch))
            return {row.program, row.key};
    return {0, voice.drum_pitch < 0 ? note_byte : pitch_group_key(voice.drum_pitch)};
}
