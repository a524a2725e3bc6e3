// Rendering a Standard MIDI File to a WAV file with a General MIDI SoundFont,
// offline: no audio device is opened, and the music is rendered as fast as
// the synthesizer can go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Empty when renderings can be made; else why not (the program was built
// without the synthesizer library) and how to get them.
std::string midi_rendering_unavailable();

// After the last event the sound goes on until it falls silent (every
// sample of a block within kSilenceLevel of zero), for at most this long.
constexpr double kMaxReleaseSeconds = 10.0;
constexpr int kSilenceLevel = 2;

struct AudioRendering {
    std::string wav;              // a whole WAV file, empty after a failure
    std::string error;            // why it failed, empty when it did not
    double music_seconds = 0.0;   // until the player played its last event
    double seconds = 0.0;         // of the whole file, the release included
};

// Renders `midi` with the SoundFont at `soundfont`. A rendering that would
// last longer than `max_seconds` of music fails.
AudioRendering render_midi_to_wav(const std::vector<std::uint8_t>& midi, const std::string& soundfont,
                                  double max_seconds);
