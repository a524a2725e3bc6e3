/*
 * Picks songs by their first four bytes, not by file name, keeping the order of files_below.
 */
#include "realworld_songs.h"

#include "support/run_program.h"

std::vector<std::string> realworld_songs()
{
    std::vector<std::string> found;
    for (const std::string& name : files_below(REALWORLD_DIR)) {
        const std::string path = std::string(REALWORLD_DIR) + "/" + name;
        const Bytes head = read_file_bytes(path);
        // The size test keeps begin() + 4 inside short files.
        if (head.size() >= 4 && std::string(head.begin(), head.begin() + 4) == "MThd")
            found.push_back(path);
    }
    return found;
}
