// The listing and the check of .fm files.
#pragma once

#include <string>
#include <vector>

// Writing the listing stopped: standard output cannot take it, or its
// reader has gone.
struct ListingCut {
    bool closed_pipe;
};

// Lists the file on standard output; throws ListingCut when standard
// output cannot take it. The exit status.
int run_listing(const std::string& path);
// Checks every file: "FILE: sound" on standard output, each problem on
// standard error. The exit status.
int run_check(const std::vector<std::string>& files);
