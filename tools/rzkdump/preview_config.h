// The configuration a song was converted with, for a truer preview: found
// as the converter finds it and read by the converter's own reader.
#pragma once

#include <string>

#include "config/tables.h"
#include "rzk/voice_map.h"

// Fills `voices` from the configuration file `name`, and `path` with where
// it was found. Its warnings go to standard error; false, after saying why,
// when the file cannot be found or read or has an error that would end a
// conversion.
bool load_preview_config(const std::string& name, VoiceMap& voices, std::string& path);

// The same, keeping the configuration itself: the comparison behind
// --svg --song reads it whole.
bool load_configuration(const std::string& name, Configuration& config, std::string& path);
VoiceMap voice_map_of(const Configuration& config);
