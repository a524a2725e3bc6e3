// A General MIDI synthesizer playing a SoundFont offline: the caller sends
// it channel messages and asks for the samples between them, so the music's
// timing is the caller's own. No audio device is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/midi_schedule.h"

struct AudioSynth;

// Empty when the program can synthesize; else why not (it was built without
// the synthesizer library) and how to get it.
std::string synthesis_unavailable();

// The SoundFont could not be used: it is no SoundFont the library can load
// (the library's own complaint in `detail`), or memory ran out.
struct SynthFailure {
    bool out_of_memory = false;
    std::string detail;
};

// A synthesizer at `sample_rate` with the SoundFont loaded, or nullptr and
// `failure` filled in. The library's log goes into `failure`, never to the
// program's standard error.
AudioSynth* open_synth(const std::string& soundfont, std::uint32_t sample_rate, SynthFailure& failure);
void close_synth(AudioSynth* synth);
// Every voice silenced at once and every channel, effect and controller as
// a new synthesizer has them, so that a second rendering repeats the first.
void reset_synth(AudioSynth* synth);
// Applies a channel message at once: it sounds from the next frames
// rendered.
void send_event(AudioSynth* synth, const ScheduledEvent& event);
// Renders `frames` frames of stereo floating-point samples (full scale 1.0)
// into left and right. False when the synthesizer fails.
bool render_frames(AudioSynth* synth, std::size_t frames, float* left, float* right);
