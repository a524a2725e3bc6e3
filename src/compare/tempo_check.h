// Tempo: each tempo change as written and as the driver will play it, found
// on its track's first channel, and the song's length against the output's.
#pragma once

#include "compare/compare_context.h"

void check_tempo(CompareContext& cx);
