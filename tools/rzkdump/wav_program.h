// An rzkdump linked whole loads no synthesizer library, which would bring a
// C library of its own into the process: a command line that renders WAV
// files is run by rzkdump-wav instead, built from the same sources and
// linked with the synthesizer, found beside this program or in the
// installation's folder of private programs.
#pragma once

#include "options.h"

// Starts rzkdump-wav with the same arguments in place of this program.
// Returns only when it cannot, with the exit status, after saying why.
int run_wav_program(const CommandLine& line, char** argv);
