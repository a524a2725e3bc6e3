// --parts and --mute: which channels of a file a preview plays.
#pragma once

#include <string>
#include <vector>

#include "rzk/fm_image.h"

// The channels that play nothing: with `parts`, every channel it does not
// name; then every channel `mute` names. A list names channels by their
// numbers in the listing ("3,5-7"), by the track index their track command
// gives ("track:2") or by the name of their part as the listing shows it
// ("part:Bass"), comma-separated. Empty when both lists are. Throws FmError
// for a name that matches no channel, listing the names there are.
std::vector<bool> silenced_channels(const FmBytes& file, const std::string& parts, const std::string& mute);
