// Running the converter on one input file in a directory of its own, and what
// the run left behind.
#pragma once

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/smf_builder.h"

struct ConverterRun {
    RunResult result;
    bool output_file_left = false;
    Bytes output;                   // the .fm file, when one is left
    bool directory_unchanged = false;   // apart from the .fm file
    std::string directory_change;   // what changed, for the failure message
};

// Writes `smf` as in.mid next to rzk.cfg (examples/rzk.cfg unless a text is
// given) and runs `ostrel in.mid`.
ConverterRun convert_in_fresh_directory(const Bytes& smf, const std::string& config_text = {});

// check_fm's findings on an .fm image.
std::vector<std::string> fm_problems(const Bytes& fm);
int fm_channel_count(const Bytes& fm);
