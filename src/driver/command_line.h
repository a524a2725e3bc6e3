// The command line: the input name, an optional output name, and the
// switches /E /C /V /D and //name; or several songs and the switches. The
// long options --keep-going and --output-dir DIR may stand anywhere.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/conversion.h"

struct CommandLine {
    std::string input;
    std::string output;        // empty unless the second argument is an output name
    bool has_output = false;
    // Several songs: every argument that is not a switch, in order (the
    // first of them is `input`); empty otherwise.
    std::vector<std::string> songs;
    ConversionSettings settings;
    std::string config_name = "rzk.cfg";
    bool keep_going = false;   // a song that fails does not end the run
    std::string output_dir;    // where every output goes; empty: beside its input
};

// Takes --keep-going and --output-dir DIR (or --output-dir=DIR) out of the
// arguments, wherever they stand. --output-dir without a name prints its
// message and the usage text and ends the run.
void take_long_options(std::vector<std::string>& args, CommandLine& line);

// Prints the six usage lines.
void print_usage();

// A first argument that asks for the usage text or the version instead of
// naming an input.
enum class FirstArgument { input, help, version };
FirstArgument classify_first_argument(const std::string& arg);

// Reads the arguments after the program name (at least one) into `line`. A
// switch error prints its message and the usage text and ends the run.
// `names_song` tells whether a second argument that would be the output
// name is an existing song: then every argument but the switches is a song
// to convert.
void parse_command_line(const std::vector<std::string>& args, CommandLine& line,
                        const std::function<bool(const std::string&)>& names_song);
