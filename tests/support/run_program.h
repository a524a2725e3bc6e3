// Runs the built programs in a directory of their own, as a user would, and
// reports what they printed and how they ended.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/smf_builder.h"

// A fresh, empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const;   // path + "/" + name
    void write(const std::string& name, const Bytes& bytes) const;
    void write_text(const std::string& name, const std::string& text) const;
    Bytes read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // files_below(path)
    std::vector<std::string> listing() const;
};

// Everything below `directory` but the directories themselves (files, FIFOs,
// devices), as "sub/name", sorted.
std::vector<std::string> files_below(const std::string& directory);
// Every file of the listing with its bytes.
std::map<std::string, Bytes> snapshot(const TempDir& dir);

struct RunResult {
    std::string output;   // standard output, byte for byte
    std::string error;    // standard error, byte for byte
    int status = -1;      // exit status; -1 when a signal ended the program
    int signal = 0;       // the signal that ended it
    bool timed_out = false;
};

// How a program is started.
struct StartOptions {
    std::vector<std::string> env;          // NAME=value assignments
    bool closed_output = false;            // standard output a pipe whose reader has gone
    long long file_size_limit = -1;        // the largest file it may write, in bytes
    long long address_space_limit = -1;    // the most memory it may map, in bytes
    std::vector<int> ignored_signals;      // ignored from its start, as nohup ignores SIGHUP
};

// A program running in the background. Its standard output and error are
// pipes that the test reads only in finish_program: a program that prints
// more than a pipe holds waits there, in the middle of its work, until then.
struct Started {
    int pid = -1;
    int output = -1;   // the reading end of its standard output
    int error = -1;    // the reading end of its standard error
};
Started start_program(const std::string& directory, const std::string& program,
                      const std::vector<std::string>& args, const StartOptions& options = {});
// Reads what is left of its output and error and waits for its end; a
// program still running after `seconds` (0: no limit) is killed and reported
// as timed out.
RunResult finish_program(Started& run, double seconds = 20);

// Runs `program` (a path) with `args` in `directory` and waits for its end.
RunResult run_program(const std::string& directory, const std::string& program,
                      const std::vector<std::string>& args, const StartOptions& options = {},
                      double seconds = 0);

// True when the end-to-end tests run the programs through a runner (such as
// wine): POSIX signals, FIFOs and resource limits do not reach them there.
bool programs_run_natively();
// True when the programs under test are built with a sanitizer, which takes
// some signals (SEGV, BUS) for reports of its own.
bool programs_have_sanitizers();
// True when the peak memory of the programs run is theirs alone: neither a
// sanitizer nor a runner such as wine adds its own.
bool memory_measured_natively();
// The largest resident size, in KiB, of any program this process has run
// and waited for.
long peak_child_rss_kb();

// The line the converter prints first.
extern const std::string kBanner;

// The converter under test.
RunResult run_ostrel(const TempDir& dir, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {});

// examples/rzk.cfg and other files of the source tree.
std::string source_path(const std::string& relative);
Bytes read_file_bytes(const std::string& path);
