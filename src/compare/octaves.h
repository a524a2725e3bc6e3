// The octave shift of each program and the folding of keys into its range.
// With a configuration the shifts are its own; without one they are read off
// the output: for each program, the shift most of its notes were written
// with. A fold that every note of a program shares then goes unseen.
#pragma once

#include <vector>

#include "compare/compare_context.h"

constexpr int kPrograms = 128;

std::vector<int> program_octaves(const CompareContext& cx, const std::vector<TrackOutput>& outputs);

// The key moved by octaves until key + 12 x octave lies from 12 to 107, as the
// converter folds a melodic key into its note bytes 0 to 95.
int fold_key(int key, int octave);
// The note byte of a folded key.
int note_byte(int folded_key, int octave);
