// What a playback makes of each command of the format: one entry for every
// command of the command table, so that a command the player does not know
// is a missing entry (which the tests catch), never a guess.
#pragma once

#include <cstdint>

enum class PlayedKind : std::uint8_t {
    Level, Pan, Tempo, TimeSignature, Text, Detune, Modulation, Voice, Envelope, DrumPitch
};

enum class CommandRole : std::uint8_t {
    Event,      // kept as an event in time, of its kind
    Steering,   // steers the playback itself: ties, default lengths, repeats
    Setup,      // sets the channel up for the driver; nothing in time
};

struct PlayedCommand {
    std::uint8_t byte;
    CommandRole role;
    PlayedKind kind;   // for events
};

// The entry of a command byte, or nullptr for a byte that is no command.
const PlayedCommand* find_played_command(std::uint8_t byte);

// True for the commands that a playback keeps as events in time.
bool is_played_event(std::uint8_t command_byte);
