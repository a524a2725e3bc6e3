/*
 * Parses a RIFF WAVE image from memory into a WavImage and measures the loudness of its samples.
 * read_wav walks the chunks in file order, with le and tag doing the bounds-checked reads. A
 * malformed file ends in an exception, so a caller never gets a partly filled image. wav_rms then
 * works on the decoded samples alone.
 */
#include "wav_reader.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {
// Little-endian, for a size of 1 to 4 bytes. It starts at the highest byte: 44 AC 00 00 gives
// 0xAC44, which is 44100.
std::uint32_t le(const Bytes& b, std::size_t at, int size)
{
    if (at + static_cast<std::size_t>(size) > b.size())
        throw std::runtime_error("WAV file cut short at " + std::to_string(at));
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

std::string tag(const Bytes& b, std::size_t at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("WAV file cut short at " + std::to_string(at));
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}
}

WavImage read_wav(const Bytes& file)
{
    if (tag(file, 0) != "RIFF" || tag(file, 8) != "WAVE")
        throw std::runtime_error("not a RIFF WAVE file");
    if (le(file, 4, 4) + 8 != file.size())
        throw std::runtime_error("the RIFF size is not the file's");
    WavImage wav;
    bool have_format = false, have_data = false;
    for (std::size_t at = 12; at < file.size();) {
        const std::string id = tag(file, at);
        const std::uint32_t size = le(file, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > file.size())
            throw std::runtime_error("chunk " + id + " runs past the end");
        if (id == "fmt ") {
            wav.format = static_cast<int>(le(file, body, 2));
            wav.channels = static_cast<int>(le(file, body + 2, 2));
            wav.sample_rate = static_cast<int>(le(file, body + 4, 4));
            wav.bits = static_cast<int>(le(file, body + 14, 2));
            // Both derived fields must match: 44100 Hz, 2 channels and 16 bits need 176400 bytes a
            // second and blocks of 4.
            if (le(file, body + 8, 4) != static_cast<std::uint32_t>(wav.sample_rate * wav.channels * wav.bits / 8) ||
                le(file, body + 12, 2) != static_cast<std::uint32_t>(wav.channels * wav.bits / 8))
                throw std::runtime_error("byte rate or block size disagree with the format");
            have_format = true;
        } else if (id == "data") {
            if (!have_format || wav.bits != 16)
                throw std::runtime_error("data before a 16-bit format chunk");
            // The bytes FE FF read as 0xFFFE and become the sample -2. An odd last byte is
            // ignored.
            for (std::size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(static_cast<std::int16_t>(le(file, body + i, 2)));
            have_data = true;
        }
        // Chunks are padded to an even length that their size leaves out: after a size of 5, the
        // next starts 6 bytes past the body.
        at = body + size + (size & 1);
    }
    if (!have_data)
        throw std::runtime_error("no data chunk");
    return wav;
}

double wav_rms(const WavImage& wav, double from, double to, int channel)
{
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, from) * wav.sample_rate);
    // The end frame is exclusive, so adjoining stretches share no frame.
    const std::size_t last = std::min(wav.frames(), static_cast<std::size_t>(std::max(0.0, to) * wav.sample_rate));
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t f = first; f < last; ++f)
        for (int c = 0; c < wav.channels; ++c)
            if (channel < 0 || channel == c) {
                const double s = wav.samples[f * static_cast<std::size_t>(wav.channels) + static_cast<std::size_t>(c)];
                sum += s * s;
                ++count;
            }
    // A stretch with no frames, or a channel the file lacks, gives 0 rather than a division by
    // zero.
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}
