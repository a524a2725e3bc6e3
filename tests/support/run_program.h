// Runs the built programs in a directory of their own, as a user would, and
// reports what they printed and how they ended.
#pragma once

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
    // Every ordinary file below the directory, as "sub/name", sorted.
    std::vector<std::string> listing() const;
};

struct RunResult {
    std::string output;   // standard output, byte for byte
    int status = -1;      // exit status; -1 when a signal ended the program
    int signal = 0;       // the signal that ended it
    bool timed_out = false;
};

// Runs `program` (a path) with `args` in `directory`; each entry of `env` is a
// NAME=value assignment for the run.
RunResult run_program(const std::string& directory, const std::string& program,
                      const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

// How a program is started in the background.
struct StartOptions {
    std::vector<std::string> env;      // NAME=value assignments
    bool closed_output = false;        // standard output a pipe whose reader has gone
    long long file_size_limit = -1;    // the largest file it may write, in bytes
};

// A program running in the background. Its standard output is a pipe that
// the test reads only in finish_program: a program that prints more than the
// pipe holds waits there, in the middle of its work, until then.
struct Started {
    int pid = -1;
    int output = -1;   // the reading end of its standard output
};
Started start_program(const std::string& directory, const std::string& program,
                      const std::vector<std::string>& args, const StartOptions& options = {});
// Reads what is left of its standard output and waits for its end; a program
// still running after `seconds` is killed and reported as timed out.
RunResult finish_program(Started& run, double seconds = 20);
// True when the end-to-end tests run the programs through a runner (such as
// wine): POSIX signals, FIFOs and resource limits do not reach them there.
bool programs_run_natively();

// The converter under test.
RunResult run_ostrel(const TempDir& dir, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {});

// examples/rzk.cfg and other files of the source tree.
std::string source_path(const std::string& relative);
Bytes read_file_bytes(const std::string& path);
