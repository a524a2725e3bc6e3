// "What to change": for each kind of loss that the musician can avoid, the
// place and the change to the song or the configuration that avoids it.
#pragma once

#include "compare/compare_context.h"

// Reads the findings already made, so it runs after every other check.
void give_advice(CompareContext& cx);
