// The five section readers of the configuration file, each called right
// after its keyword and returning at the token "*".
#pragma once

#include "config/config_text.h"
#include "config/tables.h"

// Index of the next "drum" section's drum set; reset by read_configuration.
struct SectionState {
    int next_drum_set = 0;
};

void read_pcmfile_section(ConfigText& text, Configuration& config);
void read_program_section(ConfigText& text, Configuration& config);
void read_drumset_section(ConfigText& text, Configuration& config);
void read_drumsetno_section(ConfigText& text, Configuration& config);
void read_drum_section(ConfigText& text, Configuration& config, SectionState& state);
