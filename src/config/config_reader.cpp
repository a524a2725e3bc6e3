#include "config/config_reader.h"

#include "config/section_readers.h"

namespace {
bool is_separator(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':' || c == '=';
}

void skip_comment(ConfigText& text)
{
    int c;
    do
        c = read_config_char(text);
    while (c != '\n' && c != -1);
}
}

int read_config_char(ConfigText& text)
{
    if (text.pos >= text.bytes.size())
        return -1;
    return text.bytes[text.pos++];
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

void read_configuration(Configuration& config, const std::vector<std::uint8_t>& bytes)
{
    ConfigText text{bytes};
    SectionState state;
    for (;;) {
        int c = read_config_char(text);
        if (c == -1)
            return;
        if (c == ';') {
            skip_comment(text);
            continue;
        }
        if (c != '*')
            continue;
        std::string keyword = next_token(text);
        if (keyword == "pcmfile")
            read_pcmfile_section(text, config);
        else if (keyword == "program")
            read_program_section(text, config);
        else if (keyword == "drumset")
            read_drumset_section(text, config);
        else if (keyword == "drumsetno")
            read_drumsetno_section(text, config);
        else if (keyword == "drum")
            read_drum_section(text, config, state);
    }
}
