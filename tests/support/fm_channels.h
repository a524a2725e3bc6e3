// The parts of an .fm image, for tests that compare whole headers and
// streams.
#pragma once

#include <string>
#include <vector>

#include "support/smf_builder.h"

// The 2063 header bytes of a file without channels, PCM entries or title.
Bytes empty_header();

// The channels in the order of the channel address table: each from its start
// up to the next channel's start (or the end of the image), with the zero
// padding after its terminator removed.
std::vector<Bytes> channels_of(const Bytes& image);
std::vector<std::string> channels_hex(const Bytes& image);

// Expected channels written as hex with any spacing, normalised like to_hex.
std::vector<std::string> hex_list(const std::vector<std::string>& hex);
