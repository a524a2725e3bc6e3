#include "preview_config.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "config/config_reader.h"
#include "config/tables.h"
#include "driver/config_lookup.h"
#include "base/console.h"
#include "base/message_log.h"
#include "platform/platform.h"

namespace {
std::uint8_t low_byte(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Each line the reader printed, as rzkdump's own message about the file.
void report_lines(const std::string& path, const std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::fprintf(stderr, "rzkdump: %s: %s\n", path.c_str(), text.substr(begin, end - begin).c_str());
        begin = end + 1;
    }
}

enum class ReadOutcome { ok, read_error, fatal };

// Reads the file into `config`; the text the reader printed goes to `said`.
ReadOutcome read_config(const std::shared_ptr<const InputFile>& file, Configuration& config, std::string& said)
{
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
        flush_message_log();
    } catch (const FatalExit&) {
        fatal = true;
    }
    set_console_capture(nullptr);
    discard_message_log();
    return fatal ? ReadOutcome::fatal : read_ok ? ReadOutcome::ok : ReadOutcome::read_error;
}
}

bool load_configuration(const std::string& name, Configuration& config, std::string& path)
{
    path = find_configuration_file(name);
    std::shared_ptr<const InputFile> file = path.empty() ? nullptr : open_input_file(path);
    if (!file) {
        std::fprintf(stderr, "rzkdump: %s: %s\n", name.c_str(),
                     path.empty() ? "no such configuration file (looked for as given, then in every directory "
                                    "of PATH)"
                                  : "cannot be opened");
        return false;
    }
    std::string said;
    const ReadOutcome outcome = read_config(file, config, said);
    report_lines(path, said);
    if (outcome == ReadOutcome::read_error)
        std::fprintf(stderr, "rzkdump: %s: read error\n", path.c_str());
    return outcome == ReadOutcome::ok;
}

VoiceMap voice_map_of(const Configuration& config)
{
    VoiceMap map;
    map.configured = true;
    for (int p = 0; p < 128; ++p) {
        const ProgramRow& row = program_row(config, p);
        map.programs.push_back({low_byte(row.pcm_number), low_byte(row.envelope + 15), row.octave});
    }
    // The sets that programs choose, in the order they are tried; set 0 is
    // also the one chosen when no program matches.
    const int sets = std::max<int>(1, std::min<int>(config.drums.count, kDrumSets));
    for (int set = 0; set < sets; ++set) {
        const int chooser = config.drums.count > 0 ? config.drums.program[static_cast<std::size_t>(set)] : 0;
        const std::uint8_t program = chooser >= 0 && chooser < 128 ? static_cast<std::uint8_t>(chooser) : 0;
        for (int key = 0; key < 128; ++key) {
            const DrumKeyRow& row = drum_key_row(config, set, key);
            map.drum_keys.push_back({program, static_cast<std::uint8_t>(key), low_byte(row.pcm_number),
                                     low_byte(row.envelope + 15), low_byte(row.note)});
        }
    }
    return map;
}

bool load_preview_config(const std::string& name, VoiceMap& voices, std::string& path)
{
    auto config = std::make_unique<Configuration>();
    if (!load_configuration(name, *config, path))
        return false;
    voices = voice_map_of(*config);
    return true;
}

