// WAV files of 16-bit stereo samples at 44.1 kHz, written into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::uint32_t kWavSampleRate = 44100;
constexpr std::uint32_t kWavChannels = 2;
constexpr std::size_t kWavHeaderSize = 44;

// Starts `out` with a header whose sizes finish_wav fills in.
void begin_wav(std::string& out);
// Appends frames of interleaved left and right samples, little-endian.
void append_wav_frames(std::string& out, const std::int16_t* interleaved, std::size_t frames);
// Writes the sizes of the samples appended since begin_wav into the header.
void finish_wav(std::string& out);
