// Converts the songs of a run in order. A batch of several songs is
// converted ahead on worker threads, up to one a core, each output checked
// and written beside its target, while this thread prints each song's text
// whole and in order and puts each output in place in turn: what is printed
// and what is left on disk are byte for byte what converting one song after
// the other gives. A song whose input or output an earlier song's output
// may have replaced since it was looked at is converted again in its turn.
#pragma once

#include <cstddef>
#include <vector>

#include "config/tables.h"
#include "driver/songs.h"
#include "engine/conversion.h"

struct RunOptions {
    bool keep_going = false;   // go on past a song that fails
    unsigned jobs = 1;         // threads converting ahead; 1: none
};

// The number of songs converted. Without keep_going the run stops at the
// first song that fails.
std::size_t convert_songs(const std::vector<Song>& songs, const Configuration& config,
                          const ConversionSettings& settings, const RunOptions& options);

// The threads a batch converts on: OSTREL_JOBS when it is a positive
// number, else one for each processor the program may run on.
unsigned batch_jobs();
