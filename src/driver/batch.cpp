/*
 * Expands a wildcard argument into a sorted list of files. The pattern is split into directory and
 * name part, and only the name part is matched, against each regular file of that directory.
 */
#include "driver/batch.h"

#include <algorithm>

#include "platform/platform.h"

namespace {
char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}

bool has_wildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

bool wildcard_match(const std::string& pattern, const std::string& name)
{
    std::size_t p = 0, n = 0;
    std::size_t star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the latest '*' and first lets it match nothing; resume marks where its run
            // ends in the name.
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            // On a mismatch the latest '*' takes one more character and matching restarts behind
            // it. With "*ab" and "aab", 'b' fails at index 1, resume becomes 1, and "ab" then
            // matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<BatchMatch> list_batch(const std::string& pattern)
{
    std::size_t start = file_name_start(pattern);
    const std::string directory = pattern.substr(0, start);
    const std::string name_pattern = pattern.substr(start);
    const bool dot_names = !name_pattern.empty() && name_pattern[0] == '.';
    std::vector<BatchMatch> matches;
    for (const std::string& name : list_regular_files(directory)) {
        if (name[0] == '.' && !dot_names)
            continue;
        if (wildcard_match(name_pattern, name))
            matches.push_back({directory + name, name});
    }
    std::sort(matches.begin(), matches.end(),
              [](const BatchMatch& a, const BatchMatch& b) { return a.name < b.name; });
    return matches;
}
