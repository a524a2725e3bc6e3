// The format 0 splitter: the single track of a format 0 file is spread over
// 18 target tracks (conductor events, other meta and system exclusive
// events, one per MIDI channel) and rewritten as a format 1 image in memory,
// on which the reader then continues from offset 0. Long event data is not
// copied: the image refers to it where it stands in the input.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "smf/smf_reader.h"

struct ChannelStreamTable;

constexpr int kSplitBuffers = 19;   // the header, then target tracks 1 to 18

// One target track: the bytes the split writes, and the runs of input data
// that stand between them.
struct SplitTrack {
    struct Piece {
        bool from_input;
        SmfSegment input;            // the run of input data
        std::size_t offset;          // else a run of `written`
        std::size_t size;
    };
    std::vector<std::uint8_t> written;
    std::vector<Piece> pieces;
    std::size_t open_run = 0;        // start of the written run not yet in pieces
    std::size_t input_bytes = 0;
};

struct SplitBuffers {
    std::array<SplitTrack, kSplitBuffers> buffer;   // 0 is the header
};

void release_split_buffers(SplitBuffers& buffers, int count);

// Reads the format 0 file from the reader's offset 0 and replaces the
// reader's bytes with the split image. Every failure ends the run.
void split_format0(SmfReader& reader);
