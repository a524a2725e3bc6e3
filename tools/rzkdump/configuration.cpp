/*
 * Finds the configuration file, has the converter's reader parse it, and passes on what that
 * reader printed. load_configuration settles the path and opens the file, read_config runs the
 * reader with the console captured in a string, and report_lines turns that string into messages
 * about the file. The capture is state outside these functions, so it has to be lifted on the
 * failing path as well.
 */
#include "configuration.h"

#include <cstdio>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_lookup.h"
#include "config/config_reader.h"
#include "inputs.h"
#include "options.h"
#include "platform/platform.h"

namespace {
// Each line the reader printed, as rzkdump's own message about the file.
void report_lines(const std::string& path, const std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        report(path, text.substr(begin, end - begin));
        // Steps over the newline. For "a\nb", begin goes from 0 to 2, then to 4, past the size of
        // 3, which ends the loop also when the last line has no newline.
        begin = end + 1;
    }
}

enum class ReadOutcome { ok, read_error, fatal };

// Reads the file into `config` a window at a time, as the converter does;
// the text the reader printed goes to `said`.
ReadOutcome read_config(const std::shared_ptr<const InputFile>& file, Configuration& config, std::string& said)
{
    // The reader sees a failed read as the end of the file, since the callback returns 0 for both;
    // this flag is what tells them apart afterwards.
    bool read_ok = true;
    bool fatal = false;
    set_console_capture(&said);
    try {
        read_configuration(config, [file, &read_ok](std::int64_t offset, std::uint8_t* buffer, std::size_t size) {
            std::size_t got = 0;
            if (!read_input_part(*file, offset, buffer, size, got)) {
                read_ok = false;
                return std::size_t{0};
            }
            return got;
        });
        // Has to run while the capture is on, so that what it prints joins `said`.
        flush_message_log();
    } catch (const FatalExit&) {
        fatal = true;
    }
    // Reached on both paths: `said` belongs to the caller, and a pointer to it must not stay
    // behind.
    set_console_capture(nullptr);
    discard_message_log();
    // A fatal error outranks a failed read, as the reader may have stopped because its text was
    // cut short.
    return fatal ? ReadOutcome::fatal : read_ok ? ReadOutcome::ok : ReadOutcome::read_error;
}
}

bool load_configuration(const CommandLine& line, bool name_it, LoadedConfiguration& loaded)
{
    const std::string named = option_value(line, "--config");
    // Tested before any search, so a file that is really called "none" has to be given as
    // "./none".
    if (named == kNoConfiguration)
        return true;
    const std::string name = named.empty() ? kDefaultConfiguration : named;
    const std::string path = find_configuration_file(name);
    if (path.empty()) {
        // This also covers the default name: a directory called rzk.cfg is an error, while a
        // missing rzk.cfg means going on without a configuration.
        const FileFacts facts = file_facts(name);
        if (facts.exists && !facts.ordinary) {
            report(name, "not an ordinary file; not read");
            return false;
        }
        if (!named.empty()) {
            report(name, "no such configuration file (looked for as typed, then along PATH)");
            return false;
        }
        return true;
    }
    if (name_it)
        std::fprintf(stderr, "rzkdump: configuration: %s\n", path.c_str());
    std::shared_ptr<const InputFile> file = open_input_file(path);
    if (!file) {
        report(path, "cannot be opened");
        return false;
    }
    auto config = std::make_unique<Configuration>();
    std::string said;
    const ReadOutcome outcome = read_config(file, *config, said);
    report_lines(path, said);
    if (outcome == ReadOutcome::read_error)
        report(path, "read error");
    if (outcome != ReadOutcome::ok)
        return false;
    // `loaded` is filled only after a full success, so on failure it stays as the caller made it.
    loaded.path = path;
    loaded.tables = std::move(config);
    return true;
}
