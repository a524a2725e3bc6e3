// Conversion of a file's bytes in memory, with no file opened: what the
// driver runs for every input, and what tests, fuzzers and benchmarks call.
#pragma once

#include <cstdint>
#include <vector>

#include "config/tables.h"
#include "engine/conversion.h"

// Writes the output header, converts every track and returns the image of the
// .fm file. Progress text and messages go to the console (see
// set_console_capture). A fatal error throws FatalExit after printing the
// message log. The song's bytes are read where they are, not copied.
std::vector<std::uint8_t> convert_smf_bytes(const Configuration& config, const ConversionSettings& settings,
                                            const std::vector<std::uint8_t>& smf);
// The same over a reader that is already set up (a mapped file, say).
std::vector<std::uint8_t> convert_smf(const Configuration& config, const ConversionSettings& settings,
                                      SmfReader input);
// The same with channel buffers lent by the caller and handed back grown,
// so that the files of a batch after the first allocate almost nothing.
std::vector<std::uint8_t> convert_smf(const Configuration& config, const ConversionSettings& settings,
                                      SmfReader input, ChannelStreamTable& buffers);
