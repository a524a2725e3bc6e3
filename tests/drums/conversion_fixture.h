// In-memory conversions with a small voice and drum configuration, and the
// channel streams of the resulting .fm image, for whole-stream comparisons.
#pragma once

#include <string>
#include <vector>

#include "config/tables.h"
#include "engine/conversion.h"
#include "support/smf_builder.h"

// Programs 0, 5 and 7 (octave 1, so a key is its own note byte); drum sets 0
// to 3 with programs 0, 7, 16 and 24, of which the first three are in use.
const Configuration& test_configuration();

// No reverb and no chorus, so that slot 0 of the first track starts like
// every other slot.
ConversionSettings plain_settings();

struct Converted {
    Bytes fm;
    std::string console;
    bool failed = false;   // the conversion ended through the fatal path
};

Converted convert(const Bytes& smf, const ConversionSettings& settings = plain_settings());

// A format 1 file of these tracks, 480 ticks to the quarter note.
Bytes song(const std::vector<TrackBuilder>& tracks);

// Each channel of the file in table order: the bytes from its address up to
// the next channel's address (or the end of the file), less the zero padding.
std::vector<Bytes> channel_streams(const Bytes& fm);

// The channel bytes as hex, one channel to a string.
std::vector<std::string> channel_hex(const Bytes& fm);

// Expected channels written as hex with any spacing, in channel_hex's form.
std::vector<std::string> hex_table(const std::vector<std::string>& channels);
