// The configuration (with --config): programs the song plays that it does
// not list, drum keys without a row in the drum set in use, PCM numbers of
// the output without a file name.
#pragma once

#include "compare/compare_context.h"

void check_configuration(CompareContext& cx);
