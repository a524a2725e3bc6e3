/*
 * Resolves a configuration name to a path that can be opened, trying the name as typed before the
 * PATH directories in their order. The first regular file wins, and an empty string reports
 * failure.
 */
#include "config/config_lookup.h"

#include <vector>

#include "platform/platform.h"

namespace {
// The entries of PATH in order; an empty entry is the current directory ("").
std::vector<std::string> path_directories()
{
    std::vector<std::string> dirs;
    std::string list;
    if (!path_variable(list))
        return dirs;
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = list.find(path_list_separator(), begin);
        // Empty pieces are kept: two separators in a row, or one at the end of the list, each
        // yield an empty entry.
        dirs.push_back(list.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return dirs;
        begin = end + 1;
    }
}
}

std::string find_configuration_file(const std::string& name)
{
    std::size_t start = file_name_start(name);
    if (name.find_first_of("*?") != std::string::npos || start >= name.size())
        return std::string();
    if (is_regular_file(name))
        return name;
    // Directories in the typed name are dropped here, so they count for the first try only.
    const std::string bare = name.substr(start);
    for (const std::string& dir : path_directories()) {
        std::string candidate = join_path(dir, bare);
        if (is_regular_file(candidate))
            return candidate;
    }
    return std::string();
}
