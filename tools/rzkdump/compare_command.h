// rzkdump --compare SONG.mid FILE.fm [--config rzk.cfg] [--json] [--strict]
#pragma once

struct CommandLine;

// Runs the comparison: 0 when it ran, 1 on an error, 3 with --strict when
// it found notes missing, moved, longer or shorter, keys folded,
// configuration gaps or anything unexplained.
int run_compare(const CommandLine& line);
