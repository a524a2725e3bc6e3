// The configuration file reader: the top-level scan that hands each
// "*keyword" section to its reader.
#pragma once

#include <cstdint>
#include <vector>

#include "config/config_text.h"
#include "config/tables.h"

// Reads the whole file into the tables. Fatal errors end the run through
// fatal_exit; warnings are appended to the message log.
void read_configuration(Configuration& config, ConfigSource source);
void read_configuration(Configuration& config, const std::vector<std::uint8_t>& bytes);
