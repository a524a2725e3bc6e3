// The format 0 splitter: the single track of a format 0 file is spread over
// 18 target tracks (conductor events, other meta and system exclusive
// events, one per MIDI channel) and rewritten as a format 1 image, on which
// the reader then continues from offset 0. The channel targets are held in
// memory. The two others are not: their size is counted, and their bytes are
// made again from the input by the same split whenever they are read, so
// that no number of meta and SysEx events fills memory; their long event data
// is read where it stands in the input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "smf/smf_reader.h"

constexpr int kSplitBuffers = 19;   // the header, then target tracks 1 to 18

struct SplitTrack {
    std::vector<std::uint8_t> written;   // a channel target's chunk as the split writes it
    std::size_t remade_size = 0;         // targets 1 and 2: the bytes of their events
};

struct SplitBuffers {
    std::array<SplitTrack, kSplitBuffers> buffer;   // 0 is the header
};

// Reads the format 0 file from the reader's offset 0 and replaces the
// reader's bytes with the split image. Every failure ends the run.
void split_format0(SmfReader& reader);
