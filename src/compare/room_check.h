// Room: each channel's stream against its buffer's capacity, the file against
// the size at which the converter stops, the channels against the file's
// table, each track's channels against the slots of a track.
#pragma once

#include "compare/compare_context.h"

void check_room(CompareContext& cx);
