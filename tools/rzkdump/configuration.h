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

// The configuration used without --config, when it is found; and the
// --config value that asks for none.
constexpr const char* kDefaultConfiguration = "rzk.cfg";
constexpr const char* kNoConfiguration = "none";

// Reads the configuration as the converter would: the file --config names,
// else rzk.cfg when it is found (none when it is not), none for --config
// none. With `name_it`, one line on standard error names the file, when one
// is used.
// Its warnings go to standard error as rzkdump's own messages; false, after
// saying why, when a file that was named or found cannot be read or has an
// error that would end a conversion.
bool load_configuration(const CommandLine& line, bool name_it, LoadedConfiguration& loaded);
