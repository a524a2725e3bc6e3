// The configuration file reader: a tokenizer with comments and one character
// of pushback, and the top-level scan that hands each "*keyword" section to
// its reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/tables.h"

constexpr std::size_t kTokenLimit = 255;

// The configuration text being read, with its read position. End of file,
// once met, is met again by every later read.
struct ConfigText {
    const std::vector<std::uint8_t>& bytes;
    std::size_t pos = 0;
};

int read_config_char(ConfigText& text);          // 0..255, or -1 at the end
void step_back_config_char(ConfigText& text);    // only after a real character

void skip_separators(ConfigText& text);
// Gathers the next token; "*" when a '*' or the end of the file comes first.
// A token is a zero-terminated text: it ends at its first 0x00 byte, and the
// bytes after that up to the token's end are read and dropped. Tokens keep at
// most kTokenLimit characters; the rest of a longer one is read and dropped.
std::string next_token(ConfigText& text);

// Reads the whole file into the tables. Fatal errors end the run through
// fatal_exit; warnings are appended to the message log.
void read_configuration(Configuration& config, const std::vector<std::uint8_t>& bytes);
