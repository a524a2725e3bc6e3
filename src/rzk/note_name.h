// The one name of a pitch that every report uses: the listing, the piano
// roll and the comparison.
#pragma once

#include <string>

// A note byte N sounds as MIDI key N (with the octave shift 1 the converter
// writes the song's key as it is), and key 60 is middle C, "C4": byte 48 is
// "C3", byte 0 is "C-1".
std::string note_name(int key);
