// The findings of a comparison as marks on the piano roll of its .fm file.
#pragma once

#include "compare/report.h"
#include "rzk/roll_marks.h"

// Notes missing, starts moved and keys folded (at their written pitch), and
// the song's markers; findings that were only counted, or whose track wrote
// no channel, are counted as not drawn.
RollMarks roll_marks(const ComparisonReport& report);
