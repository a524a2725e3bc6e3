// rzkdump --compare SONG.mid FILE.fm [--config rzk.cfg] [--json] [--strict]
#pragma once

#include <string>

#include "config/tables.h"
#include "rzk/fm_image.h"
#include "rzk/roll_marks.h"

// True when the command line asks for a comparison.
bool asks_for_comparison(int argc, char** argv);
// Runs it: 0 when the comparison ran, 1 on an error, 2 on a usage error, 3
// with --strict when it found notes missing, moved, longer or shorter, keys
// folded, configuration gaps or anything unexplained.
int run_compare(int argc, char** argv);

// For --svg --song: the marks that the comparison of the song with the .fm
// file (its bytes `fm`) puts on the piano roll; `config` as for --compare,
// nullptr without one. Throws CompareError, its message beginning with the
// file's name, when the song cannot be read or compared.
RollMarks song_marks(const std::string& song_path, const FmBytes& fm, const std::string& fm_path,
                     const Configuration* config, const std::string& config_path);
