// The songs of a run, in the order they are converted, each with where to
// open it, what to call it in messages and where its output goes.
#pragma once

#include <string>
#include <vector>

#include "driver/command_line.h"
#include "platform/platform.h"

struct Song {
    std::string announced;     // the name on its "> %s" line; empty: no such line
    std::string path;          // where to open it
    std::string name;          // the name in its open error
    bool try_extensions;       // a name without '.' is tried with .mid, .std and .mff
    std::string output;
    const char* output_error;  // the open error of the output
    FileIdentity configuration{};   // the configuration file read for the run, never replaced
};

// The one song, the matches of a wildcard pattern (a pattern without a match
// ends the run) or the several songs of the command line. With an output
// folder, every output goes into it under its usual file name.
std::vector<Song> songs_of_run(const CommandLine& line);

// The output made from an input name: everything from the last '.' of its
// file-name part replaced by ".fm", or ".fm" appended.
std::string output_name_for(const std::string& name);
