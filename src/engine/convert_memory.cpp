#include "engine/convert_memory.h"

#include <memory>

#include "engine/track_loop.h"

std::vector<std::uint8_t> convert_smf_bytes(const Configuration& config, const ConversionSettings& settings,
                                            std::vector<std::uint8_t> smf)
{
    auto cv = std::make_unique<Conversion>(Conversion{config, {}, {}, {}, {}, {}, {}, {}});
    cv->reader.bytes = std::move(smf);
    apply_settings(cv->state, settings);
    write_header(cv->out, cv->layout);
    convert_file(*cv);
    return std::move(cv->out.bytes);
}
