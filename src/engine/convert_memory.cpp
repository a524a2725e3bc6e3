#include "engine/convert_memory.h"

#include <memory>

#include "engine/track_loop.h"

std::vector<std::uint8_t> convert_smf_bytes(const Configuration& config, const ConversionSettings& settings,
                                            std::vector<std::uint8_t> smf)
{
    SmfReader input;
    reader_use_bytes(input, std::move(smf));
    return convert_smf(config, settings, std::move(input));
}

std::vector<std::uint8_t> convert_smf(const Configuration& config, const ConversionSettings& settings,
                                      SmfReader input)
{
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
    return std::move(cv->out.bytes);
}
