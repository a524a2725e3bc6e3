/*
 * Compares a song with an .fm file, either to print a report or to give the piano roll its marks.
 * Both entry points fill a CompareInput with paths, bytes and configuration and pass it to
 * compare_song; a CompareError becomes a message on standard error and a failed result. The
 * configuration is lent as a raw pointer, null when none was read, so the LoadedConfiguration has
 * to outlive the call.
 */
#include "compare_command.h"

#include <cstdio>
#include <string>

#include "compare/compare.h"
#include "compare/compare_error.h"
#include "compare/report_json.h"
#include "compare/report_text.h"
#include "compare/roll_findings.h"
#include "configuration.h"
#include "inputs.h"
#include "options.h"

namespace {
// Differs from the status of an error, so a script can tell a comparison that found differences
// from one that did not run.
constexpr int kStrictFindings = 3;
// The song is held whole while it is compared, with its notes: a song of
// this size, all notes, keeps the comparison under 256 MB.
constexpr std::size_t kLargestSong = 3u << 20;

int failure(const std::string& message)
{
    std::fprintf(stderr, "rzkdump: %s\n", message.c_str());
    return kBadFile;
}
}

int run_compare(const CommandLine& line)
{
    CompareInput input;
    input.song_path = line.files[0];
    input.fm_path = line.files[1];
    if (!read_song_input(input.song_path, kLargestSong, input.song) || !read_fm_input(input.fm_path, input.fm))
        return kBadFile;
    LoadedConfiguration config;
    if (!load_configuration(line, false, config))
        return kBadFile;
    input.config_path = config.path;
    input.config = config.tables.get();
    ComparisonReport report;
    try {
        report = compare_song(input);
    } catch (const CompareError& e) {
        return failure(e.what());
    }
    const std::string text = has_option(line, "--json") ? report_json(report) : report_text(report);
    // A short report may fit in the stream's buffer, so that a full disk shows only at the flush;
    // testing fwrite alone would miss it.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return failure("standard output cannot be written");
    // The findings are looked at after the report is out, so --strict changes the exit status and
    // not the text.
    return has_option(line, "--strict") && has_strict_findings(report) ? kStrictFindings : kOk;
}

bool song_marks(const CommandLine& line, const FmBytes& fm, const LoadedConfiguration& config, RollMarks& marks)
{
    CompareInput input;
    input.song_path = option_value(line, "--song");
    input.fm_path = line.files.front();
    input.fm = fm;
    input.config_path = config.path;
    input.config = config.tables.get();
    if (!read_song_input(input.song_path, kLargestSong, input.song))
        return false;
    try {
        marks = roll_marks(compare_song(input));
    } catch (const CompareError& e) {
        failure(e.what());
        return false;
    }
    return true;
}
