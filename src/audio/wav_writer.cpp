/*
 * Lays out a WAV header and converts floating-point samples to 16-bit integers, little-endian
 * whatever the machine's own byte order. put_u16 and put_u32 overwrite bytes in place, so
 * wav_header and append_wav_samples first bring the string to its full size.
 */
#include "audio/wav_writer.h"

#include <cmath>

namespace {
void put_u32(std::string& out, std::size_t at, std::uint32_t value)
{
    // Lowest byte first: 44100, which is 0xAC44, becomes 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put_u16(std::string& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The 16-bit sample of x; `clipped` counts those past full scale.
std::uint16_t sample_bits(float x, std::uint64_t& clipped)
{
    const float scaled = std::nearbyint(x * 32767.0f);
    // Written as a negation so that NaN, for which both comparisons are false, lands here and does
    // not reach the integer cast below, which is undefined for it. An x of exactly 1.0 gives 32767
    // and is not counted.
    if (!(scaled <= 32767.0f && scaled >= -32768.0f)) {
        ++clipped;
        return scaled < 0 ? 0x8000 : 0x7FFF;   // NaN, which no synthesizer gives, as full scale
    }
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled));
}
}

std::string wav_header(std::uint64_t frames)
{
    const std::uint32_t data = static_cast<std::uint32_t>(frames * kWavBytesPerFrame);
    std::string out(kWavHeaderSize, '\0');
    out.replace(0, 4, "RIFF");
    // The RIFF size leaves out the file's first 8 bytes: 1000 frames make 4000 bytes of samples
    // and 4036 here.
    put_u32(out, 4, data + static_cast<std::uint32_t>(kWavHeaderSize) - 8);
    out.replace(8, 8, "WAVEfmt ");
    put_u32(out, 16, 16);                                  // size of the format chunk
    put_u16(out, 20, 1);                                   // integer PCM
    put_u16(out, 22, kWavChannels);
    put_u32(out, 24, kWavSampleRate);
    put_u32(out, 28, kWavSampleRate * kWavBytesPerFrame);  // bytes per second
    put_u16(out, 32, kWavBytesPerFrame);
    put_u16(out, 34, 16);                                  // bits per sample
    out.replace(36, 4, "data");
    put_u32(out, 40, data);
    return out;
}

std::uint64_t append_wav_samples(std::string& out, const float* left, const float* right, std::size_t frames,
                                 float gain)
{
    std::uint64_t clipped = 0;
    std::size_t at = out.size();
    out.resize(at + frames * kWavBytesPerFrame);
    for (std::size_t i = 0; i < frames; ++i) {
        put_u16(out, at, sample_bits(left[i] * gain, clipped));
        put_u16(out, at + 2, sample_bits(right[i] * gain, clipped));
        at += kWavBytesPerFrame;
    }
    return clipped;
}
