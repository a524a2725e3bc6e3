// Songs built in code, converted in memory and compared with what they
// became: the fixtures of the comparison's tests.
#pragma once

#include <string>
#include <vector>

#include "compare/compare.h"
#include "compare/report.h"
#include "config/tables.h"
#include "engine/conversion.h"
#include "support/smf_builder.h"

// Program 0: PCM 5 "piano.pcm", envelope 2, octave 1 (keys as written).
// Program 1: PCM 6 "bass.pcm", envelope 1, octave 0. Program 2: PCM 7 with no
// file name. Drum set 0: key 36 (PCM 9 "kick.pcm", note 36) and key 38 (PCM
// 10 "snare.pcm", note 38). Every other program and key is not listed.
Configuration fixture_config();

// No reverb and no chorus: the first channel of the file has no commands of
// its own.
ConversionSettings fixture_settings();

// The .fm image of a song; fails the test when the conversion fails.
Bytes convert_song(const Bytes& smf, const Configuration& config = fixture_config());

// The comparison of a song with an image, by the names given.
ComparisonReport compare_bytes(const Bytes& smf, const Bytes& fm, const Configuration* config);
// Converts the song with fixture_config and compares it with its image.
ComparisonReport compare_converted(const Bytes& smf, bool with_config = true);

// A format 1 file at 96 ticks to the quarter note: a conductor track named
// "Song" with a tempo of 120 bpm and a 4/4 time signature, then `tracks`.
Bytes song_of(const std::vector<TrackBuilder>& tracks);
// A track with a name and its events.
TrackBuilder named_track(const std::string& name);
