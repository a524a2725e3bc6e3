/*
 * Finds the running program through its /proc link and puts another program in its place; failure
 * shows as an empty path or an error text.
 */
#include "platform/program_start.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

std::string own_executable_path()
{
    std::vector<char> text(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", text.data(), text.size());
        if (length < 0)
            return std::string();
        // readlink cuts a long path without an error, so a full buffer counts as cut and is
        // doubled.
        if (static_cast<std::size_t>(length) < text.size())
            return std::string(text.data(), static_cast<std::size_t>(length));
        text.resize(text.size() * 2);
    }
}

std::string start_in_place(const std::string& path, char** argv)
{
    execv(path.c_str(), argv);
    return std::strerror(errno);
}
