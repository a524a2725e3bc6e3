// The configuration a song was converted with, found as the converter finds
// it and read by the converter's own reader, as a stream.
#pragma once

#include <memory>
#include <string>

#include "config/tables.h"

struct CommandLine;

struct LoadedConfiguration {
    std::string path;                        // the file read; empty when none was
    std::unique_ptr<Configuration> tables;   // nullptr when none was read
};

// Reads the configuration that --config names, when it does. Its warnings
// go to standard error as rzkdump's own messages; false, after saying why,
// when the file cannot be found or read or has an error that would end a
// conversion.
bool load_configuration(const CommandLine& line, LoadedConfiguration& loaded);
