// rzkdump --wav: the MIDI rendering of a file played by the synthesizer and
// written as it is rendered.
#pragma once

#include <memory>
#include <string>

#include "audio/synth.h"
#include "audio/wav_render.h"
#include "platform/platform.h"
#include "platform/whole_output.h"
#include "rzk/fm_image.h"

// A rendering longer than this is refused before it starts: a WAV file
// holds at most about 6.7 hours.
constexpr double kMaxWavMusicSeconds = 6 * 3600;
// No General MIDI SoundFont that Debian packages comes near this; a larger
// file would only fill the memory.
constexpr std::int64_t kMaxSoundFontBytes = std::int64_t{1} << 30;

// "--gain" as decibels from -60 to 60, or false.
bool parse_gain(const std::string& text, double& db);

// The SoundFont to render with: `named`, or the system's when it is empty;
// an empty name after saying why there is none or why it cannot be used.
std::string find_soundfont(const std::string& named);

struct SynthCloser {
    void operator()(AudioSynth* s) const { close_synth(s); }
};

struct WavJob {
    std::string path;                // the output, for the messages
    std::string soundfont;
    WavRequest request;
    FmBytes midi;                    // what the synthesizer plays
    std::unique_ptr<AudioSynth, SynthCloser> synth;
    WavSummary summary;
    bool written = false;            // the samples went into the output
};

// --wav cannot start, and has said why.
struct WavRefused {};

// Everything before an output is made: the MIDI rendering of `midi`, its
// length (throws FmError when it is too long), the synthesizer with the
// SoundFont (throws std::bad_alloc when memory runs out). False after
// saying why the SoundFont cannot be loaded.
bool prepare_wav(WavJob& job, FmBytes midi);
// Renders into `file`, with a progress line on standard error when it is a
// terminal; false after saying why it failed.
bool write_wav(WavJob& job, WholeOutput& file);
// The last word on a finished rendering: the file, its length, its peak and
// the gain applied.
std::string wav_summary_line(const WavJob& job);
