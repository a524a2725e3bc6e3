// rzkdump --compare SONG.mid FILE.fm [--config rzk.cfg] [--json] [--strict]
#pragma once

// True when the command line asks for a comparison.
bool asks_for_comparison(int argc, char** argv);
// Runs it: 0 when the comparison ran, 1 on an error, 2 on a usage error, 3
// with --strict when it found notes missing, moved, longer or shorter, keys
// folded, configuration gaps or anything unexplained.
int run_compare(int argc, char** argv);
