/*
 * Hands the command line over to the program that renders WAV files. It is looked for in two
 * folders worked out from this executable's own path, and the first ordinary file found is started
 * with the unchanged argv. Every return is a failure already reported under the output's name.
 */
#include "wav_program.h"

#include <vector>

#include "inputs.h"
#include "platform/platform.h"
#include "platform/program_start.h"

namespace {
// The folder of a file (with its separator), or of that folder for each
// "../" that `relative` begins with, then the rest of `relative`.
std::string folder_from(const std::string& file, std::string relative)
{
    std::string folder = file.substr(0, file_name_start(file));
    // From /usr/bin/rzkdump, "../lib/x" first gives /usr/bin/, then /usr/ with "lib/x" left to
    // join. The size test stops the climb at the root.
    while (relative.rfind("../", 0) == 0 && folder.size() > 1) {
        folder = folder.substr(0, file_name_start(folder.substr(0, folder.size() - 1)));
        relative.erase(0, 3);
    }
    return join_path(folder, relative);
}
}

int run_wav_program(const CommandLine& line, char** argv)
{
    const std::string output = option_value(line, "--wav");
    const std::string self = own_executable_path();
    if (self.empty()) {
        report(output, "cannot be rendered: " RZKDUMP_WAV_PROGRAM
                       ", which renders WAV files, cannot be looked for (the system does not say where rzkdump is)");
        return kBadFile;
    }
    const std::vector<std::string> candidates = {
        join_path(folder_from(self, ""), RZKDUMP_WAV_PROGRAM),
        join_path(folder_from(self, RZKDUMP_WAV_PROGRAM_FOLDER), RZKDUMP_WAV_PROGRAM),
    };
    for (const std::string& program : candidates)
        if (is_regular_file(program)) {
            // Coming back from this call means that the start failed; the other candidate is then
            // not tried.
            const std::string why = start_in_place(program, argv);
            report(output, "cannot be rendered: " + program + " cannot be started (" + why + ")");
            return kBadFile;
        }
    report(output, "cannot be rendered: " RZKDUMP_WAV_PROGRAM ", which renders WAV files, is missing (neither " +
                       candidates[0] + " nor " + candidates[1] + " is there)");
    return kBadFile;
}
