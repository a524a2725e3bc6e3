#include "compare_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compare/compare.h"
#include "compare/compare_error.h"
#include "compare/report_json.h"
#include "compare/report_text.h"
#include "compare/roll_findings.h"
#include "config/config_reader.h"
#include "driver/config_lookup.h"
#include "base/console.h"
#include "base/message_log.h"
#include "output/file_layout.h"
#include "platform/platform.h"

namespace {
constexpr int kCompared = 0;
constexpr int kError = 1;
constexpr int kUsage = 2;
constexpr int kStrictFindings = 3;
// The song is held whole while it is compared, with its notes: a song of
// this size, all notes, keeps the comparison under 256 MB.
constexpr std::size_t kLargestSong = 3u << 20;

struct CompareOptions {
    std::vector<std::string> files;
    std::string config;
    bool json = false;
    bool strict = false;
};

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "rzkdump: %s\nTry 'rzkdump --help'.\n", message.c_str());
    return kUsage;
}

int failure(const std::string& message)
{
    std::fprintf(stderr, "rzkdump: %s\n", message.c_str());
    return kError;
}

// -1 when the options are good, else the exit status.
int parse(int argc, char** argv, CompareOptions& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--compare") {
            continue;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--strict") {
            o.strict = true;
        } else if (arg == "--config" || arg.rfind("--config=", 0) == 0) {
            o.config = arg == "--config" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(9);
            if (o.config.empty())
                return usage_error("--config needs a configuration file name");
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usage_error("unknown option '" + arg + "' with --compare");
        } else {
            o.files.push_back(arg);
        }
    }
    if (o.files.size() != 2)
        return usage_error("--compare takes a MIDI file and an .fm file");
    return -1;
}

bool read_input(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& problem)
{
    switch (read_ordinary_file(path, bytes, limit)) {
    case ReadStatus::ok: return true;
    case ReadStatus::cannot_open: problem = file_facts(path).exists ? "cannot be opened" : "no such file"; break;
    case ReadStatus::not_ordinary: problem = "not an ordinary file; not read"; break;
    case ReadStatus::too_large: problem = "larger than " + std::to_string(limit) + " bytes; not read"; break;
    case ReadStatus::read_error: problem = "read error"; break;
    }
    problem = path + ": " + problem;
    return false;
}

// Reads the configuration as the converter does; its warnings go to
// standard error. False after an error, which has been reported.
bool read_config(const std::string& name, std::string& found, Configuration& config)
{
    found = find_configuration_file(name);
    if (found.empty()) {
        failure(name + ": no such configuration file (looked for as typed, then along PATH)");
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!read_whole_file(found, bytes)) {
        failure(found + ": cannot be read");
        return false;
    }
    std::string messages;
    set_console_capture(&messages);
    bool ok = true;
    try {
        read_configuration(config, bytes);
        flush_message_log();
    } catch (const FatalExit&) {
        ok = false;
    }
    set_console_capture(nullptr);
    if (!messages.empty())
        std::fprintf(stderr, "rzkdump: %s: %s", found.c_str(), messages.c_str());
    return ok;
}
}

bool asks_for_comparison(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--compare")
            return true;
    return false;
}

int run_compare(int argc, char** argv)
{
    CompareOptions options;
    const int status = parse(argc, argv, options);
    if (status >= 0)
        return status;
    CompareInput input;
    input.song_path = options.files[0];
    input.fm_path = options.files[1];
    std::string problem;
    if (!read_input(input.song_path, kLargestSong, input.song, problem) ||
        !read_input(input.fm_path, fm_layout::kLargestFileSize, input.fm, problem))
        return failure(problem);
    auto config = std::make_unique<Configuration>();
    if (!options.config.empty()) {
        if (!read_config(options.config, input.config_path, *config))
            return kError;
        input.config = config.get();
    }
    ComparisonReport report;
    try {
        report = compare_song(input);
    } catch (const CompareError& e) {
        return failure(e.what());
    }
    const std::string text = options.json ? report_json(report) : report_text(report);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return failure("standard output cannot be written");
    return options.strict && has_strict_findings(report) ? kStrictFindings : kCompared;
}

RollMarks song_marks(const std::string& song_path, const FmBytes& fm, const std::string& fm_path,
                     const Configuration* config, const std::string& config_path)
{
    CompareInput input;
    input.song_path = song_path;
    input.fm_path = fm_path;
    input.fm = fm;
    input.config = config;
    input.config_path = config_path;
    std::string problem;
    if (!read_input(song_path, kLargestSong, input.song, problem))
        throw CompareError(problem);
    return roll_marks(compare_song(input));
}
