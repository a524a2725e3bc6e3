// Playing a walked channel as the sound driver does: default lengths, ties
// joined into one note, repeat sections unrolled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/file_layout.h"
#include "output/format_limits.h"
#include "rzk/channel_walk.h"
#include "rzk/played_commands.h"
#include "rzk/repeat_sections.h"

// Nested repeats multiply, so a few bytes can play for ever; a playback stops
// at these limits, counted over the whole file, and says so. Sections that
// hold nothing the playback keeps are stepped over whole, not played pass by
// pass, so the converter's long rests cost one step each. What a playback
// keeps is counted in units: one for a note or an event, and one more for
// each byte of a text. A file without repeats keeps at most one unit for each
// of its bytes, so every such file fits.
constexpr std::uint64_t kPlaybackStepLimit = 20000000;                       // items played in sections
constexpr std::uint64_t kPlaybackKeepLimit = fm_layout::kLargestFileSize;    // units kept
// Far beyond what the converter writes (a stream of nothing but its longest
// rests lasts under 2^30 ticks), and small enough for bar arithmetic in
// 1/128 ticks.
constexpr std::uint64_t kPlaybackTickLimit = std::uint64_t{1} << 40;

struct PlaybackBudget {
    std::uint64_t steps = kPlaybackStepLimit;
    std::uint64_t kept = kPlaybackKeepLimit;
};

struct PlayedNote {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint64_t sequence = 0;    // playback order, to keep same-time events in stream order
    std::int32_t level = -1;       // the last 0x6D before the attack, -1 when none
    std::uint8_t pitch = 0;
};

struct PlayedEvent {
    std::uint64_t time = 0;
    std::uint64_t sequence = 0;
    // Tempo value, numerator, signed pan, detune, depth (0 = off), level, PCM
    // number, envelope byte (envelope + 15) or drum pitch.
    std::int32_t value = 0;
    std::int32_t value2 = 0;       // time signature: the denominator byte
    ByteView text;                 // the bytes of a text, in the file
    PlayedKind kind = PlayedKind::Level;
};

// What a playback keeps: a rendering needs everything, the bars of a listing
// only the time signatures.
enum class PlaybackKeeps { Everything, TimeSignatures };

struct ChannelPlayback {
    std::vector<PlayedNote> notes;
    std::vector<PlayedEvent> events;
    std::uint64_t end_time = 0;       // the end of the last item with a length
    bool drum = false;                // the channel holds the drum group 0x72
    std::int32_t track_index = -1;    // the operand of the first 0xFE, -1 when none
    bool has_name = false;
    std::string name;                 // the first text command
    std::string error;                // why the playback stopped short, empty when it played whole
};

ChannelPlayback play_channel(const ChannelWalk& walk, PlaybackKeeps keeps, PlaybackBudget& budget);

// The times of a channel's items as a listing shows them, worked out in one
// pass over the items without playing any section twice.
struct ItemTiming {
    bool reached = false;          // false past the tick limit
    std::uint64_t time = 0;        // start of the item's first pass
    std::uint32_t length = 0;      // notes and rests: the length of the first pass
    bool closes_section = false;   // a 0x61 that closes a repeat section
    std::uint64_t done_time = 0;   // then the time after the section's last pass
};

struct FirstPassClock {
    std::uint64_t time = 0;
    std::uint32_t default_length = fm_limits::kInitialDefaultLength;
    bool past_limit = false;       // the time went past kPlaybackTickLimit
};

// The timing of item `index`, after every item before it went through the
// clock in order; moves the clock past the item.
ItemTiming time_item(const ChannelWalk& walk, const RepeatMap& repeats, std::size_t index, FirstPassClock& clock);
