// The configuration file's text: a tokenizer with comments and one
// character of pushback, and the warnings and errors of its reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kTokenLimit = 255;

// Where the configuration text comes from: reads up to `size` bytes at
// `offset` and gives the count read, 0 at the end. The file is read through
// a small window, so that its size never matters; the reader may read it
// more than once.
using ConfigSource = std::function<std::size_t(std::int64_t offset, std::uint8_t* buffer, std::size_t size)>;

// A source over bytes in memory (a copy of them).
ConfigSource config_bytes_source(const std::vector<std::uint8_t>& bytes);

// The configuration text being read, with its read position. End of file,
// once met, is met again by every later read.
struct ConfigText {
    ConfigSource source;
    std::vector<std::uint8_t> window{};   // room for the bytes read last, from window_offset on
    std::int64_t window_offset = 0;
    // The read position in the window and the end of the bytes it holds;
    // one place once the end of the file is met.
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
    bool ended = false;
    // The warnings met so far. They wait here until the reading ends, and go
    // to the message log then; more than fit are not kept, and the reading
    // is run again to print them when the log is printed.
    std::string warnings{};
    bool warnings_dropped = false;
    // That second reading: warnings are printed as they arise, and a fatal
    // error just ends it (nothing after it is printed).
    bool replaying = false;
    bool stopped = false;
    // How the file is read again to print its warnings.
    std::function<void(const ConfigSource&)> replay{};
};

// The window moved to the read position and its first character read.
int read_config_char_refilling(ConfigText& text);
inline int read_config_char(ConfigText& text)    // 0..255, or -1 at the end
{
    if (text.next != text.end)
        return *text.next++;
    return read_config_char_refilling(text);
}
// Only after a real character, which the window still holds.
inline void step_back_config_char(ConfigText& text)
{
    --text.next;
}

void skip_separators(ConfigText& text);
// Reads up to and including the end of the line.
void skip_comment(ConfigText& text);
// Gathers the next token; "*" when a '*' or the end of the file comes first.
// A token is a zero-terminated text: it ends at its first 0x00 byte, and the
// bytes after that up to the token's end are read and dropped. Tokens keep at
// most kTokenLimit characters; the rest of a longer one is read and dropped.
std::string next_token(ConfigText& text);

// A warning of the reading (see ConfigText).
void config_warning(ConfigText& text, std::string_view message);
// A fatal error: the warnings so far and the message are printed and the run
// ends. While replaying, the reading only stops: every later read meets the
// end of the file.
void config_error(ConfigText& text, std::string_view message);

// The warnings go to the log in their place: before anything appended after
// the reading, and before a fatal error's message.
void hand_over_warnings(ConfigText& text);
