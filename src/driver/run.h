#pragma once

// The whole run of the program: banner, switches, configuration, then one
// file or a batch. Returns the exit status.
int run_ostrel(int argc, char** argv);
