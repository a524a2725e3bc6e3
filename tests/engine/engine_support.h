// Shared pieces of the engine tests: a small configuration, conversions in
// memory with it, and the channels of an .fm image read back through its
// channel address table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/tables.h"
#include "engine/conversion.h"
#include "support/convert.h"
#include "support/fm_channels.h"
#include "support/smf_builder.h"

// Program 0: PCM 5, envelope 2, octave 1 (keys written unchanged), level
// offset 0, no extra voice command. PCM 5 is "piano.pcm".
Configuration test_config();

// /E0 /C0,4: no reverb command and no chorus blocks in the first preamble.
ConversionSettings plain_settings();

// A conversion with test_config() and plain_settings() unless told otherwise.
inline Converted convert(const Bytes& smf, const Configuration& config = test_config())
{
    return convert(smf, config, plain_settings());
}

// The same conversion, keeping the whole state for inspection afterwards.
// The console text goes to `console`.
std::unique_ptr<Conversion> convert_keeping_state(const Configuration& config, const Bytes& smf,
                                                  std::string& console);

// The preamble of a slot in track 1 or 2 (without reverb and chorus), up to
// the rest byte 0x75 that ends it: expected streams read as kHead + " 75 ...".
inline const std::string kHead = "FE 00 7F 01 E3 0A";

// "trk %2d [%5ld] " for a track built from `track`.
std::string progress(int number, const TrackBuilder& track);

// A format 1 file of these tracks at the given division.
Bytes file_of(const std::vector<TrackBuilder>& tracks, int division = 48);

// Bytes of an image from `offset`, `count` of them.
Bytes slice(const Bytes& image, std::size_t offset, std::size_t count);

// The drum channels a conversion keeps agree with the drum rule over its
// rhythm channels and drum-track flag, for every channel number.
void expect_drum_rule_kept(const ConverterState& state, const std::string& context);
