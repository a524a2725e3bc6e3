#include "rzk/note_name.h"

std::string note_name(int key)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Floor division, so that a key below 0 (an octave shift can carry one
    // there) is named in its own octave.
    const int octave = (key >= 0 ? key / 12 : (key - 11) / 12) - 1;
    const int step = key - (octave + 1) * 12;
    return names[step] + std::to_string(octave);
}
