// Rendering a Standard MIDI File to a WAV file with the synthesizer, on the
// file's own schedule: the synthesizer gets each message at its frame
// through the tempo map, so the music keeps its time however often the
// tempo changes. Two passes over the same messages: the first measures the
// peak and the length of the release, the second writes the samples at the
// gain chosen, so memory stays small whatever the length of the music.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/synth.h"

// After the music the sound goes on until a block of it falls silent (every
// sample within kSilenceLevel of 32767 of zero), for at most this long.
constexpr double kMaxReleaseSeconds = 10.0;
constexpr double kSilenceLevel = 2.0;
// Left alone, a rendering whose peak would pass this is scaled to peak here.
constexpr double kPeakCeilingDbfs = -1.0;

struct WavProgress {
    bool writing = false;          // the second pass
    std::uint64_t frames_done = 0;
    std::uint64_t frames = 0;      // of the pass: the music's in the first, the file's in the second
};

struct WavRequest {
    bool gain_given = false;       // else the gain scales the peak down to kPeakCeilingDbfs when it is louder
    double gain_db = 0.0;
    std::uint64_t frame_limit = 0; // when not 0, the file ends there at the latest
    std::function<void(const WavProgress&)> progress;   // every few seconds of music, may be empty
    // Takes the file's bytes in order, the header first; false when they
    // cannot be written, which ends the rendering.
    std::function<bool(const std::string&)> write;
};

struct WavSummary {
    std::string error;             // empty when the file was written
    bool write_failed = false;     // the error is the writer's
    std::uint64_t music_frames = 0;
    std::uint64_t frames = 0;      // the whole file, the release included
    double gain_db = 0.0;
    bool scaled = false;           // the gain was chosen to keep the peak at the ceiling
    double peak = 0.0;             // of the samples at the gain, 1.0 full scale, before clipping
    std::uint64_t clipped = 0;     // samples past full scale
};

// The synthesizer of each pass. A reset leaves the effects a little other
// than new, so a caller that wants the second pass to repeat the first
// sample for sample opens a new synthesizer for each (one at a time: the
// first is given back before the second is asked for).
struct SynthSource {
    std::function<AudioSynth*()> open;           // nullptr when there is none
    // After a pass that went through; after a failure the source still
    // holds what it opened.
    std::function<void(AudioSynth*)> give_back;
};

WavSummary render_wav(const SynthSource& synths, const std::vector<std::uint8_t>& midi, const WavRequest& request);
