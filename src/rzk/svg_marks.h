// A song's comparison drawn over the piano roll: outlined ghosts where the
// song has notes that the file drops, a line from where a moved note is
// written to where it plays, a cross at the written pitch of a folded key,
// and the song's markers and cue points on the time axis.
#pragma once

#include <string>

#include "rzk/roll_marks.h"
#include "rzk/svg_layout.h"

// One legend row at `y` that explains the marks, with their counts.
void draw_marks_legend(const RollMarks& marks, double y, std::string& out);

void draw_roll_marks(const SvgLayout& layout, const RollMarks& marks, std::string& out);
