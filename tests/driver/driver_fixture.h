// Shared pieces of the driver's tests: the fixed header, small songs, the
// configuration they are converted with, and what a conversion of them
// prints and writes when run in memory.
#pragma once

#include <string>

#include "engine/conversion.h"
#include "support/convert.h"
#include "support/fm_channels.h"
#include "support/run_program.h"

extern const std::string kUsage;

// A format 1 file whose only track holds just its end.
Bytes empty_song();
// A format 1 file with `tracks` tracks, each with a melodic note of `key`
// and a drum note, so that every switch shows in the output.
Bytes tune(int key, int tracks = 1);

// A configuration without warnings.
extern const std::string kConfig;

// The conversion as the driver runs it, in memory; its console is what the
// conversion prints, without the driver's lines. Throws when it fails.
Converted convert_here(const Bytes& smf, const ConversionSettings& settings = {},
                       const std::string& config_text = kConfig);

void make_directory(const TempDir& dir, const std::string& name);
