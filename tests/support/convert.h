// Conversions in memory for tests: the image and everything printed, and the
// state of a conversion over given bytes for tests of its parts.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/tables.h"
#include "engine/conversion.h"
#include "support/smf_builder.h"

struct Converted {
    Bytes image;          // the .fm image (empty after a fatal end)
    std::string console;  // everything printed, message log included
    bool fatal = false;   // the conversion ended through fatal_exit
};

Converted convert(const Bytes& smf, const Configuration& config, const ConversionSettings& settings);
// The same with the configuration read from `config_text` first, as the
// program reads rzk.cfg: its warnings are printed with the conversion's
// first messages.
Converted convert(const Bytes& smf, const std::string& config_text, const ConversionSettings& settings);

// A reader that holds the given bytes, at position 0.
SmfReader reader_over(const Bytes& bytes);
const Configuration& empty_configuration();
// A conversion whose reader holds the given bytes at position 0.
std::unique_ptr<Conversion> conversion_over(const Bytes& bytes, const Configuration& config = empty_configuration());

// Runs the call, which must end through fatal_exit; true when it did.
bool ends_fatally(const std::function<void()>& call);
