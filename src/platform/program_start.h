// Handing the process over to another program, on POSIX systems only (the
// programs that do so are built for no other).
#pragma once

#include <string>

// The file of the running program, links followed; empty when the system
// does not say.
std::string own_executable_path();
// Replaces the running program by the one at `path`, with the arguments
// `argv` (null-terminated, argv[0] included) and the same environment.
// Returns only when it cannot be started, with the system's reason.
std::string start_in_place(const std::string& path, char** argv);
