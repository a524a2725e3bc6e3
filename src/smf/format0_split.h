// The format 0 splitter: the single track of a format 0 file is spread over
// 18 target tracks (conductor events, other meta and system exclusive
// events, one per MIDI channel) and rewritten as a format 1 image in memory,
// on which the reader then continues from offset 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "smf/smf_reader.h"

struct ChannelStreamTable;

constexpr int kSplitBuffers = 19;   // the header, then target tracks 1 to 18

struct SplitBuffers {
    std::array<std::vector<std::uint8_t>, kSplitBuffers> buffer;
};

void release_split_buffers(SplitBuffers& buffers, int count);

// Reads the format 0 file from the reader's offset 0 and replaces the
// reader's bytes with the split image. Every failure ends the run.
void split_format0(SmfReader& reader);
