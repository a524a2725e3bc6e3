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
    int status = -1;      // exit status
};

// Runs `program` (a path) with `args` in `directory`; each entry of `env` is a
// NAME=value assignment for the run.
RunResult run_program(const std::string& directory, const std::string& program,
                      const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

// The converter under test.
RunResult run_ostrel(const TempDir& dir, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {});

// examples/rzk.cfg and other files of the source tree.
std::string source_path(const std::string& relative);
Bytes read_file_bytes(const std::string& path);
