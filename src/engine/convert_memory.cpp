/*
 * Runs one conversion from input to finished image. The first two functions lead to the last,
 * which loads the settings, writes the header, converts the song and gives the image back.
 */
#include "engine/convert_memory.h"

#include <memory>

#include "engine/track_loop.h"

std::vector<std::uint8_t> convert_smf_bytes(const Configuration& config, const ConversionSettings& settings,
                                            const std::vector<std::uint8_t>& smf)
{
    // The reader borrows the bytes: the conversion is over before the
    // caller's bytes are.
    SmfReader input;
    reader_append(input, {smf.data(), 0, smf.size(), 0});
    return convert_smf(config, settings, std::move(input));
}

std::vector<std::uint8_t> convert_smf(const Configuration& config, const ConversionSettings& settings,
                                      SmfReader input)
{
    // Starts empty and is dropped afterwards, so each call through here allocates its streams
    // anew.
    ChannelStreamTable buffers;
    return convert_smf(config, settings, std::move(input), buffers);
}

std::vector<std::uint8_t> convert_smf(const Configuration& config, const ConversionSettings& settings,
                                      SmfReader input, ChannelStreamTable& buffers)
{
    auto cv = std::make_unique<Conversion>(config, std::move(input));
    cv->streams = std::move(buffers);
    apply_settings(cv->state, settings);
    write_header(cv->out, cv->layout);
    convert_song(*cv);
    buffers = std::move(cv->streams);
    // The explicit move matters: returning the member by name would copy the whole image.
    return std::move(cv->out.bytes);
}
