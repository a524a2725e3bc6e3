// WAV files of 16-bit stereo samples at 44.1 kHz, written as a stream: the
// header first, with the sizes of the samples that follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::uint32_t kWavSampleRate = 44100;
constexpr std::uint32_t kWavChannels = 2;
constexpr std::size_t kWavHeaderSize = 44;
constexpr std::uint32_t kWavBytesPerFrame = 2 * kWavChannels;
// The RIFF sizes are 32-bit: a file holds at most this many frames (about
// 6.7 hours).
constexpr std::uint64_t kWavMaxFrames = (0xFFFFFFFFull - (kWavHeaderSize - 8)) / kWavBytesPerFrame;

// The header of a file of `frames` frames (at most kWavMaxFrames).
std::string wav_header(std::uint64_t frames);
// Appends frames of left and right floating-point samples (full scale 1.0)
// times `gain` as interleaved little-endian 16-bit samples, rounded, those
// past full scale clipped; returns the count of clipped samples.
std::uint64_t append_wav_samples(std::string& out, const float* left, const float* right, std::size_t frames,
                                 float gain);
