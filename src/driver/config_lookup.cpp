/*
 * Resolves a configuration name to a regular file, trying it as given first; an empty result means
 * none was found.
 */
#include "driver/config_lookup.h"

#include "platform/platform.h"

std::string find_configuration_file(const std::string& name)
{
    std::size_t start = file_name_start(name);
    if (name.find_first_of("*?") != std::string::npos || start >= name.size())
        return std::string();
    if (is_regular_file(name))
        return name;
    // Any directory in the name is dropped for this search.
    const std::string bare = name.substr(start);
    for (const std::string& dir : path_directories()) {
        std::string candidate = join_path(dir, bare);
        if (is_regular_file(candidate))
            return candidate;
    }
    return std::string();
}
