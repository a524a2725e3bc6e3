// The octave shift of each program and the folding of keys into its range.
// With a configuration the shifts are its own; without one they are read off
// the output: for each program, the shift most of its notes were written
// with. A fold that every note of a program shares then goes unseen.
#pragma once

#include <vector>

#include "compare/compare_context.h"

constexpr int kPrograms = 128;

std::vector<int> program_octaves(const CompareContext& cx, const std::vector<TrackOutput>& outputs);

