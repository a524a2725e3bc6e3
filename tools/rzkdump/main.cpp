// rzkdump: lists, checks, compares and plays back .fm files.
#include <cstdio>
#include <new>

#include "compare_command.h"
#include "exports.h"
#include "fm_commands.h"
#include "inputs.h"
#include "options.h"
#include "platform/platform.h"
#ifdef RZKDUMP_WAV_PROGRAM
#include "wav_program.h"
#endif

namespace {
// Apart from --check and --compare, the commands take one file, and files.front() relies on
// parse_command_line having refused an empty list.
int run(const CommandLine& line)
{
    switch (line.command) {
    case Command::check: return run_check(line.files);
    case Command::exports: return run_exports(line);
    case Command::compare: return run_compare(line);
    case Command::listing: break;
    }
    return run_listing(line.files.front());
}
}

int main(int argc, char** argv)
{
    // Comes before any command can begin an output that an interrupt would have to clean up.
    install_interrupt_cleanup();
    CommandLine line;
    // A negative status means go on; zero or more is a finished run, such as 0 after --help or the
    // status of a usage error.
    const int status = parse_command_line(argc, argv, line);
    if (status >= 0)
        return status;
#ifdef RZKDUMP_WAV_PROGRAM
    // In this build --wav leaves here with the original arguments and does not reach run.
    if (has_option(line, "--wav"))
        return run_wav_program(line, argv);
#endif
    try {
        return run(line);
    } catch (const FmError& e) {
        report(line.files.front(), e.what());
        return kBadFile;
    } catch (const ListingCut& cut) {
        // A reader that has read what it wanted (`rzkdump x.fm | head`)
        // ends the listing as a finished one.
        if (cut.closed_pipe)
            return kOk;
        std::fprintf(stderr, "rzkdump: standard output cannot be written\n");
        return kBadFile;
    } catch (const std::bad_alloc&) {
        // Sends out what was already printed, so that the message comes after it when both streams
        // go to one terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "rzkdump: out of memory\n");
        return kBadFile;
    }
}
