// Playing a walked channel as the sound driver does: default lengths, ties
// joined into one note, repeat sections unrolled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rzk/channel_walk.h"

// Every channel starts with this default length; only 0x6A changes it.
constexpr std::uint32_t kInitialDefaultLength = 24;
constexpr std::uint32_t kTicksPerQuarter = 48;
// Nested repeats multiply; the playback of a file stops after this many
// items in all.
constexpr std::uint64_t kPlaybackStepLimit = 20000000;

struct ItemTiming {
    bool reached = false;
    std::uint64_t time = 0;        // start of the item's first pass
    std::uint32_t length = 0;      // notes and rests: the length of the first pass
    std::uint64_t done_time = 0;   // the time after the item's last pass
};

struct PlayedNote {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint8_t pitch = 0;
    int level = -1;                // the last 0x6D before the attack, -1 when none
    std::uint64_t sequence = 0;    // playback order, to keep same-time events in stream order
};

enum class PlayedKind { Level, Pan, Tempo, TimeSignature, Text, Detune, Modulation, Voice };

struct PlayedEvent {
    std::uint64_t time = 0;
    PlayedKind kind = PlayedKind::Level;
    std::int32_t value = 0;        // tempo value, numerator, signed pan, detune, depth (0 = off), level, voice
    std::int32_t value2 = 0;       // time signature: the denominator byte
    std::string text;
    std::uint64_t sequence = 0;
};

struct ChannelPlayback {
    std::vector<ItemTiming> timing;   // one per item of the walk
    std::vector<PlayedNote> notes;
    std::vector<PlayedEvent> events;
    std::uint64_t end_time = 0;       // the end of the last item with a length
    std::uint64_t steps = 0;          // items played, every pass counted
    bool complete = true;             // false when the step limit cut the playback short
    bool drum = false;                // the channel holds the drum group 0x72
    bool has_name = false;
    std::string name;                 // the first text command
};

ChannelPlayback play_channel(const ChannelWalk& walk, std::uint64_t step_limit);
