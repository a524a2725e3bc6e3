#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct PlatformFile {
    std::FILE* stream;
};

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    if (!is_regular_file(path))
        return false;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

struct InputFile {
    int fd;
    std::int64_t size;
};

std::shared_ptr<const InputFile> open_input_file(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    return std::shared_ptr<const InputFile>(new InputFile{fd, static_cast<std::int64_t>(info.st_size)},
                                            [](const InputFile* f) {
                                                close(f->fd);
                                                delete f;
                                            });
}

std::int64_t input_file_size(const InputFile& file)
{
    return file.size;
}

std::size_t read_input_at(const InputFile& file, std::int64_t offset, std::uint8_t* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = pread(file.fd, buffer + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

PlatformFile* create_output_file(const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return nullptr;
    return new PlatformFile{out};
}

bool write_output_bytes(PlatformFile* file, const std::uint8_t* data, std::size_t size)
{
    return std::fwrite(data, 1, size, file->stream) == size;
}

bool close_output_file(PlatformFile* file)
{
    bool ok = std::fclose(file->stream) == 0;
    delete file;
    return ok;
}

bool delete_file(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool is_regular_file(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat first, second;
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::size_t file_name_start(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::vector<std::string> list_regular_files(const std::string& directory)
{
    std::vector<std::string> names;
    std::string dir = directory.empty() ? "." : directory;
    DIR* listing = opendir(dir.c_str());
    if (!listing)
        return names;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (is_regular_file(join_path(directory, name)))
            names.push_back(name);
    }
    closedir(listing);
    return names;
}

bool path_variable(std::string& value)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    value = path;
    return true;
}

char path_list_separator()
{
    return ':';
}

std::string join_path(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    if (directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

void write_standard_output(const char* data, std::size_t size)
{
    std::fwrite(data, 1, size, stdout);
    std::fflush(stdout);
}
