// In-memory conversions with a small voice and drum configuration, and the
// channel streams of the resulting .fm image, for whole-stream comparisons.
#pragma once

#include <string>
#include <vector>

#include "config/tables.h"
#include "engine/conversion.h"
#include "support/fm_channels.h"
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
// The same with another configuration.
Converted convert_with(const Configuration& config, const Bytes& smf);

// A format 1 file of these tracks, 480 ticks to the quarter note.
Bytes song(const std::vector<TrackBuilder>& tracks);

