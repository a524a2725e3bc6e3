// The command line: the input name, an optional output name, and the
// switches /E /C /V /D and //name.
#pragma once

#include <string>
#include <vector>

#include "engine/conversion.h"

struct CommandLine {
    std::string input;
    std::string output;        // empty unless the second argument is an output name
    bool has_output = false;
    ConversionSettings settings;
    std::string config_name = "rzk.cfg";
};

// Prints the six usage lines.
void print_usage();

// A first argument that asks for the usage text or the version instead of
// naming an input.
enum class FirstArgument { input, help, version };
FirstArgument classify_first_argument(const std::string& arg);

// Reads the arguments after the program name (at least one). A switch error
// prints its message and the usage text and ends the run.
CommandLine parse_command_line(const std::vector<std::string>& args);
