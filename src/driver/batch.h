// The wildcard batch: the ordinary files that match a pattern with '*' or
// '?', listed once when the batch starts.
#pragma once

#include <string>
#include <vector>

bool has_wildcard(const std::string& name);

// '*' matches any run of characters, '?' one; ASCII letters match
// regardless of case.
bool wildcard_match(const std::string& pattern, const std::string& name);

struct BatchMatch {
    std::string path;   // where to open it: the pattern's directory and the name
    std::string name;   // the bare name, from which the output name is made
};

// The matches sorted bytewise by name. Names that begin with '.' match only
// a pattern whose name part begins with '.'.
std::vector<BatchMatch> list_batch(const std::string& pattern);
