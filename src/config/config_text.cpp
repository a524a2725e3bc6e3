#include "config/config_text.h"

#include <algorithm>
#include <memory>

#include "base/console.h"
#include "base/message_log.h"

namespace {
constexpr std::size_t kConfigWindow = 4096;
// Warnings held while the file is read; a file with more is read again to
// print them (a configuration can repeat its sections without end).
constexpr std::size_t kHeldWarnings = 65536;

bool is_separator(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':' || c == '=';
}
}

void skip_comment(ConfigText& text)
{
    int c;
    do
        c = read_config_char(text);
    while (c != '\n' && c != -1);
}

ConfigSource config_bytes_source(const std::vector<std::uint8_t>& bytes)
{
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    return [copy](std::int64_t offset, std::uint8_t* buffer, std::size_t size) -> std::size_t {
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= copy->size())
            return 0;
        std::size_t count = std::min(size, copy->size() - static_cast<std::size_t>(offset));
        std::copy_n(copy->begin() + static_cast<std::ptrdiff_t>(offset), count, buffer);
        return count;
    };
}

int read_config_char(ConfigText& text)
{
    if (text.ended)
        return -1;
    const std::int64_t window_end = text.window_offset + static_cast<std::int64_t>(text.window.size());
    if (text.pos < text.window_offset || text.pos >= window_end) {
        text.window.resize(kConfigWindow);
        text.window.resize(text.source(text.pos, text.window.data(), kConfigWindow));
        text.window_offset = text.pos;
        if (text.window.empty()) {
            text.ended = true;
            return -1;
        }
    }
    return text.window[static_cast<std::size_t>(text.pos++ - text.window_offset)];
}

void step_back_config_char(ConfigText& text)
{
    --text.pos;
}

void skip_separators(ConfigText& text)
{
    for (;;) {
        int c = read_config_char(text);
        if (c == -1)
            return;
        if (is_separator(c))
            continue;
        if (c == ';') {
            skip_comment(text);
            continue;
        }
        step_back_config_char(text);
        return;
    }
}

std::string next_token(ConfigText& text)
{
    skip_separators(text);
    std::string token;
    bool terminated = false;
    for (;;) {
        int c = read_config_char(text);
        if (c == '*') {
            step_back_config_char(text);
            return "*";
        }
        if (c == -1)
            return "*";
        if (is_separator(c) || c == ';') {
            step_back_config_char(text);
            return token;
        }
        if (c == 0)
            terminated = true;
        if (!terminated && token.size() < kTokenLimit)
            token.push_back(static_cast<char>(c));
    }
}

void config_warning(ConfigText& text, std::string_view message)
{
    if (text.replaying) {
        if (!text.stopped)
            console_print(message);
        return;
    }
    if (text.warnings_dropped)
        return;
    if (text.warnings.size() + message.size() > kHeldWarnings) {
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
