/*
 * Turns the parsed command line into the list of songs, settling for each one what to open and
 * where its output goes. The first case that applies wins: listed songs, a wildcard, one input
 * with a named output, then one input alone. Output names then pass through placed, which
 * redirects them when an output folder is given.
 */
#include "driver/songs.h"

#include "base/console.h"
#include "base/message_log.h"
#include "driver/batch.h"
#include "platform/platform.h"

namespace {
const char* const kOpenError = "ERROR! Unable to open %s\n";

std::string placed(const CommandLine& line, const std::string& output)
{
    if (line.output_dir.empty())
        return output;
    // The output's own directory is dropped: with folder "out", "songs/a.fm" becomes "out/a.fm".
    return join_path(line.output_dir, output.substr(file_name_start(output)));
}

Song song_named(const CommandLine& line, const std::string& name, bool announced)
{
    return {announced ? name : std::string(), name, name, true, placed(line, output_name_for(name)), kOpenError};
}
}

std::string output_name_for(const std::string& name)
{
    // A '.' in a directory of the name is no extension.
    std::size_t dot = name.rfind('.');
    // "v1.2/song" has its last '.' before the file name and gives "v1.2/song.fm"; "a.b.mid" gives
    // "a.b.fm".
    bool extension = dot != std::string::npos && dot >= file_name_start(name);
    return (extension ? name.substr(0, dot) : name) + ".fm";
}

std::vector<Song> songs_of_run(const CommandLine& line)
{
    std::vector<Song> songs;
    if (!line.songs.empty()) {
        for (const std::string& name : line.songs)
            songs.push_back(song_named(line, name, true));
    } else if (has_wildcard(line.input)) {
        std::vector<BatchMatch> matches = list_batch(line.input);
        if (matches.empty()) {
            console_printf("ERROR! Unable tp open %s\n", line.input.c_str());
            fatal_exit();
        }
        for (const BatchMatch& match : matches)
            songs.push_back(
                {match.name, match.path, match.name, false, placed(line, output_name_for(match.name)), kOpenError});
    } else if (line.has_output) {
        // The derived output name is replaced by the one typed, which gets no ".fm" added.
        Song song = song_named(line, line.input, false);
        song.output = placed(line, line.output);
        song.output_error = "ERROR! Unable tp open %s\n";
        songs.push_back(song);
    } else {
        songs.push_back(song_named(line, line.input, false));
    }
    return songs;
}
