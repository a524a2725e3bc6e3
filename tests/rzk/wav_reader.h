// A reader for the WAV files rzkdump writes: the format chunk and the
// samples of the data chunk, with the loudness of stretches of them.
#pragma once

#include <cstdint>
#include <vector>

#include "support/smf_builder.h"

struct WavImage {
    int format = 0;            // 1: integer PCM
    int channels = 0;
    int sample_rate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;   // interleaved

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return sample_rate > 0 ? static_cast<double>(frames()) / sample_rate : 0.0; }
};

// Throws std::runtime_error when the file is no RIFF WAVE file with a format
// and a data chunk whose sizes agree with the file.
WavImage read_wav(const Bytes& file);

// Root mean square of the samples of one channel (0 left, 1 right, -1 both)
// from `from` to `to` seconds, clipped to the file.
double wav_rms(const WavImage& wav, double from, double to, int channel = -1);
