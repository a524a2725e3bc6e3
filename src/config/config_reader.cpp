/*
 * Scans the configuration for section keywords and passes the text to the matching section reader,
 * which continues from the same read position and fills the tables. Warnings gather in the text
 * during the scan and are handed to the log after it. If too many were met, the same scan runs
 * again later over a throwaway configuration, just to print them.
 */
#include "config/config_reader.h"

#include <memory>

#include "config/section_readers.h"

namespace {
void read_sections(ConfigText& text, Configuration& config)
{
    // One state serves the whole reading, so what a drum section finds in it can come from earlier
    // sections.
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
        // An unknown keyword is passed over, and the scan goes on to the next star. After a
        // doubled star the token is "*" with the second star still unread, so that one opens the
        // section.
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

// The second reading, when the log is printed: only its warnings count.
void replay_warnings(const ConfigSource& source)
{
    auto scratch = std::make_unique<Configuration>();
    ConfigText text{source};
    text.replaying = true;
    read_sections(text, *scratch);
}
}

void read_configuration(Configuration& config, ConfigSource source)
{
    ConfigText text{std::move(source)};
    // Set before the scan, since a fatal error inside it already hands over the warnings.
    text.replay = replay_warnings;
    read_sections(text, config);
    hand_over_warnings(text);
}

void read_configuration(Configuration& config, const std::vector<std::uint8_t>& bytes)
{
    read_configuration(config, config_bytes_source(bytes));
}
