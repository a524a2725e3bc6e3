// rzkdump's exports: the .fm file rendered into files of their own.
#pragma once

#include <string>

#include "options.h"

std::string render_midi(const FmBytes& file, const ExportInputs& inputs);
std::string render_svg(const FmBytes& file, const ExportInputs& inputs);
std::string render_wav(const FmBytes& file, const ExportInputs& inputs);

// Renders the .fm file into every export the command line asks for, and
// writes them all whole, or none. The exit status.
int run_exports(const CommandLine& line);
