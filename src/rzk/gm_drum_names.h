// The names of the General MIDI percussion keys.
#pragma once

#include <cstdint>
#include <string>

// "Acoustic Snare" for key 38; "key 90" for a key without a General MIDI drum.
std::string gm_drum_name(std::uint8_t key);
