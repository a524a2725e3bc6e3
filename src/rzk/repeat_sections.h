// The repeat sections of a walked channel, matched as the driver meets them,
// each with the length of its passes worked out once. A playback or a listing
// can then step over a whole section without playing it pass by pass: nested
// sections multiply, and a few bytes of them can last for ever.
#pragma once

#include <cstdint>
#include <vector>

#include "rzk/channel_walk.h"

// What the items of a section are, nested sections included.
enum SectionContents : std::uint8_t {
    kHoldsNote = 1,
    kHoldsRest = 2,
    kHoldsTie = 4,
    kHoldsEvent = 8,       // a command that a playback keeps in time (level, pan, tempo, text, ...)
    kHoldsSignature = 16,
};

struct RepeatSection {
    std::size_t begin = 0;       // item index of the 0x60
    std::size_t end = 0;         // item index of the 0x61 that closes it
    std::uint32_t passes = 1;    // a count of 0, which the converter never writes, plays once
    // One pass lasts `fixed` + `per_default` x the default length in force when
    // the pass starts (both saturate at the largest 64-bit value).
    std::uint64_t fixed = 0;
    std::uint64_t per_default = 0;
    bool sets_default = false;   // holds a 0x6A: every pass ends with `default_after`
    std::uint8_t default_after = 0;
    std::uint8_t contents = 0;   // SectionContents
};

struct RepeatMap {
    std::vector<RepeatSection> sections;
    // Per item: the section that a 0x60 opens or a 0x61 closes; -1 for every
    // other item, for a 0x60 that nothing closes (it plays once) and for a
    // 0x61 that closes nothing (it does nothing).
    std::vector<std::int32_t> section_of;
};

// Matches every 0x61 with the nearest open 0x60 before it, as the driver's
// stack of repeats does.
RepeatMap map_repeats(const ChannelWalk& walk);

// All passes of a section that starts with `default_length` in force, and the
// default length after it.
std::uint64_t section_length(const RepeatSection& section, std::uint32_t default_length);
std::uint32_t default_length_after(const RepeatSection& section, std::uint32_t default_length);

// Sums and products that stop at the largest 64-bit value instead of wrapping.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b);

