#include "audio/wav_writer.h"

namespace {
constexpr std::uint32_t kBytesPerFrame = 2 * kWavChannels;

void put_u32(std::string& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put_u16(std::string& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
}

void begin_wav(std::string& out)
{
    out.assign(kWavHeaderSize, '\0');
    out.replace(0, 4, "RIFF");
    out.replace(8, 8, "WAVEfmt ");
    put_u32(out, 16, 16);                                // size of the format chunk
    put_u16(out, 20, 1);                                 // integer PCM
    put_u16(out, 22, kWavChannels);
    put_u32(out, 24, kWavSampleRate);
    put_u32(out, 28, kWavSampleRate * kBytesPerFrame);   // bytes per second
    put_u16(out, 32, kBytesPerFrame);
    put_u16(out, 34, 16);                                // bits per sample
    out.replace(36, 4, "data");
}

void append_wav_frames(std::string& out, const std::int16_t* interleaved, std::size_t frames)
{
    const std::size_t first = out.size();
    out.resize(first + frames * kBytesPerFrame);
    for (std::size_t i = 0; i < frames * kWavChannels; ++i)
        put_u16(out, first + 2 * i, static_cast<std::uint16_t>(interleaved[i]));
}

void finish_wav(std::string& out)
{
    const std::uint32_t data = static_cast<std::uint32_t>(out.size() - kWavHeaderSize);
    put_u32(out, 4, data + kWavHeaderSize - 8);
    put_u32(out, 40, data);
}
