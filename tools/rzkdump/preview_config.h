// The voices of a preview as the configuration the song was converted with
// chose them.
#pragma once

#include "config/tables.h"
#include "rzk/voice_map.h"

VoiceMap voice_map_of(const Configuration& config);
