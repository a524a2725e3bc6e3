/*
 * Looks up a percussion key in a table that starts at key 35 and falls back to the key's number
 * outside it.
 */
#include "rzk/gm_drum_names.h"

namespace {
constexpr int kFirstDrum = 35;
// In key order without gaps, since the index is the key minus kFirstDrum: key 38 takes index 3. An
// entry added or dropped in the middle would rename the drums after it. The 47 names cover keys 35
// to 81.
const char* const kDrumNames[] = {
    "Acoustic Bass Drum", "Bass Drum 1",    "Side Stick",     "Acoustic Snare", "Hand Clap",
    "Electric Snare",     "Low Floor Tom",  "Closed Hi-Hat",  "High Floor Tom", "Pedal Hi-Hat",
    "Low Tom",            "Open Hi-Hat",    "Low-Mid Tom",    "Hi-Mid Tom",     "Crash Cymbal 1",
    "High Tom",           "Ride Cymbal 1",  "Chinese Cymbal", "Ride Bell",      "Tambourine",
    "Splash Cymbal",      "Cowbell",        "Crash Cymbal 2", "Vibraslap",      "Ride Cymbal 2",
    "Hi Bongo",           "Low Bongo",      "Mute Hi Conga",  "Open Hi Conga",  "Low Conga",
    "High Timbale",       "Low Timbale",    "High Agogo",     "Low Agogo",      "Cabasa",
    "Maracas",            "Short Whistle",  "Long Whistle",   "Short Guiro",    "Long Guiro",
    "Claves",             "Hi Wood Block",  "Low Wood Block", "Mute Cuica",     "Open Cuica",
    "Mute Triangle",      "Open Triangle",
};
constexpr int kDrumCount = sizeof kDrumNames / sizeof kDrumNames[0];
}

std::string gm_drum_name(std::uint8_t key)
{
    if (key >= kFirstDrum && key < kFirstDrum + kDrumCount)
        return kDrumNames[key - kFirstDrum];
    return "key " + std::to_string(key);
}
