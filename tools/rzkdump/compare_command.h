// rzkdump --compare SONG.mid FILE.fm [--config rzk.cfg] [--json] [--strict]
#pragma once

#include "rzk/fm_image.h"
#include "rzk/roll_marks.h"

struct CommandLine;
struct LoadedConfiguration;

// Runs the comparison: 0 when it ran, 1 on an error, 3 with --strict when
// it found notes missing, moved, longer or shorter, keys folded,
// configuration gaps or anything unexplained.
int run_compare(const CommandLine& line);

// For --svg --song: the marks that the song's comparison with the .fm file
// (its bytes `fm`) puts on the piano roll, with the configuration as for
// --compare. False after saying why not.
bool song_marks(const CommandLine& line, const FmBytes& fm, const LoadedConfiguration& config, RollMarks& marks);
