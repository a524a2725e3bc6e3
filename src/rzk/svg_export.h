// A piano-roll picture of an .fm file: one lane for the melodic channels of
// each part on a pitch axis, one for its drum channels with a row a drum, in
// systems of bars; with a song's comparison, what the file drops, moves and
// folds and the song's markers.
#pragma once

#include <string>

#include "rzk/fm_image.h"
#include "rzk/roll_marks.h"
#include "rzk/voice_map.h"

// `voices` tells which MIDI channels the lanes' parts play on, as the MIDI
// rendering gives them. Throws FmError when a channel cannot be walked or
// played whole.
std::string export_svg(const FmBytes& file, const VoiceMap& voices = VoiceMap(), const RollMarks* marks = nullptr);
