/*
 * Turns a source of bytes into characters and tokens through a small sliding window, and manages
 * the warnings of the reading. The inline read takes from the window and calls the refill when it
 * is used up; separators, comments and tokens are built on that read and on one step back.
 * Warnings are held up to a limit, beyond which they are dropped and a second reading is deferred
 * to the log. The replaying flag changes what warnings and errors do in that second reading.
 */
#include "config/config_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "base/console.h"
#include "base/message_log.h"

namespace {
constexpr std::size_t kConfigWindow = 4096;
// Warnings held while the file is read; a file with more is read again to
// print them (a configuration can repeat its sections without end).
constexpr std::size_t kHeldWarnings = 65536;

// What a character does between and after tokens, by its value: a 0x00
// byte ends a token's text (not the token), a '*' ends the section.
enum CharRole : std::uint8_t { kInToken, kSeparator, kComment, kStar, kZero };
constexpr std::array<CharRole, 256> kRoles = [] {
    // Zero initialization makes every byte kInToken unless it is given another role below.
    std::array<CharRole, 256> roles{};
    for (unsigned char c : {' ', '\t', '\n', '\r', ',', ':', '='})
        roles[c] = kSeparator;
    roles[static_cast<unsigned char>(';')] = kComment;
    roles[static_cast<unsigned char>('*')] = kStar;
    roles[0] = kZero;
    return roles;
}();

CharRole role_of(int c)
{
    // Takes 0 to 255 only; callers must test for the -1 of the end of the file first, as it would
    // index outside the table.
    return kRoles[static_cast<std::size_t>(c)];
}
}

void skip_comment(ConfigText& text)
{
    for (;;) {
        // The rest of the line as far as the window holds it, in one search.
        if (text.next != text.end) {
            const void* line_end = std::memchr(text.next, '\n', static_cast<std::size_t>(text.end - text.next));
            if (line_end) {
                text.next = static_cast<const std::uint8_t*>(line_end) + 1;
                return;
            }
            text.next = text.end;
        }
        // The window is used up here, so this read refills it and the search resumes in the new
        // bytes.
        const int c = read_config_char(text);
        if (c == '\n' || c == -1)
            return;
    }
}

ConfigSource config_bytes_source(const std::vector<std::uint8_t>& bytes)
{
    // The source may be called after the caller's vector is gone, as in a deferred second reading;
    // copies of the source share this one buffer.
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    return [copy](std::int64_t offset, std::uint8_t* buffer, std::size_t size) -> std::size_t {
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= copy->size())
            return 0;
        // Of 10 bytes, a read at offset 8 gives 2, and the next one at 10 gives 0.
        std::size_t count = std::min(size, copy->size() - static_cast<std::size_t>(offset));
        std::copy_n(copy->begin() + static_cast<std::ptrdiff_t>(offset), count, buffer);
        return count;
    };
}

int read_config_char_refilling(ConfigText& text)
{
    if (text.ended)
        return -1;
    // The new offset follows the bytes actually held, so a short read loses nothing: a window at
    // 4096 holding 100 bytes is followed by one at 4196. It is computed before the resize, which
    // may move the buffer.
    const std::int64_t pos = text.window_offset + (text.end - text.window.data());
    text.window.resize(kConfigWindow);
    const std::size_t got = text.source(pos, text.window.data(), kConfigWindow);
    text.window_offset = pos;
    text.next = text.window.data();
    text.end = text.next + got;
    if (got == 0) {
        text.ended = true;
        return -1;
    }
    return *text.next++;
}

void skip_separators(ConfigText& text)
{
    for (;;) {
        while (text.next != text.end && role_of(*text.next) == kSeparator)
            ++text.next;
        int c = read_config_char(text);
        if (c == -1)
            return;
        const CharRole role = role_of(c);
        if (role == kSeparator)
            continue;
        if (role == kComment) {
            skip_comment(text);
            continue;
        }
        // The first character of a token, a star or a 0x00 byte is left for the caller to read.
        step_back_config_char(text);
        return;
    }
}

std::string next_token(ConfigText& text)
{
    skip_separators(text);
    // A plain token that the window holds with what ends it, in one scan.
    const std::uint8_t* last = text.next;
    while (last != text.end && role_of(*last) == kInToken)
        ++last;
    // A token that reaches the window's edge, a star or a 0x00 byte goes to the slow loop instead.
    // The read position has not moved yet, so that loop starts again at the token's first
    // character.
    if (last != text.end && (role_of(*last) == kSeparator || role_of(*last) == kComment)) {
        const std::uint8_t* first = text.next;
        text.next = last;
        return std::string(reinterpret_cast<const char*>(first),
                           std::min<std::size_t>(static_cast<std::size_t>(last - first), kTokenLimit));
    }
    char token[kTokenLimit];
    std::size_t length = 0;
    bool terminated = false;
    for (;;) {
        int c = read_config_char(text);
        if (c == '*') {
            step_back_config_char(text);
            // Text gathered before the star is discarded: "ab*" gives "*", with the star still
            // unread. The end of the file does the same to a token that no separator or comment
            // closes.
            return "*";
        }
        if (c == -1)
            return "*";
        if (role_of(c) == kSeparator || role_of(c) == kComment) {
            step_back_config_char(text);
            return std::string(token, length);
        }
        // Reading goes on to the token's real end, so "ab", a 0x00 byte and "cd" give "ab" and
        // leave no "cd" behind as a token of its own.
        if (c == 0)
            terminated = true;
        if (!terminated && length < kTokenLimit)
            token[length++] = static_cast<char>(c);
    }
}

void config_warning(ConfigText& text, std::string_view message)
{
    if (text.replaying) {
        // Section readers may go on for a while after an error has stopped the replay; their
        // warnings are suppressed.
        if (!text.stopped)
            console_print(message);
        return;
    }
    if (text.warnings_dropped)
        return;
    if (text.warnings.size() + message.size() > kHeldWarnings) {
        // All held warnings go, not just the one that does not fit, because the second reading
        // prints them from the start.
        text.warnings_dropped = true;
        std::string().swap(text.warnings);
        return;
    }
    text.warnings.append(message);
}

void config_error(ConfigText& text, std::string_view message)
{
    if (text.replaying) {
        text.ended = true;
        // Emptying the window and setting the end flag makes every later read return -1, so the
        // callers' loops run out by themselves.
        text.next = text.end;
        text.stopped = true;
        return;
    }
    hand_over_warnings(text);
    append_message(message);
    fatal_exit();
}

void hand_over_warnings(ConfigText& text)
{
    if (text.warnings_dropped)
        append_deferred_text([source = text.source, replay = text.replay] { replay(source); });
    else
        append_message(text.warnings);
    text.warnings.clear();
}
