#include "inputs.h"

#include <cstdio>
#include <memory>

#include "output/file_layout.h"
#include "platform/platform.h"
#include "smf/smf_events.h"

namespace {
// Reads an ordinary file of at most `limit` bytes; `too_large` says what a
// larger one is. False after saying why not.
bool read_input(const std::string& path, std::size_t limit, const std::string& too_large,
                std::vector<std::uint8_t>& bytes)
{
    switch (read_ordinary_file(path, bytes, limit)) {
    case ReadStatus::ok: return true;
    case ReadStatus::cannot_open: report(path, file_facts(path).exists ? "cannot be opened" : "no such file"); break;
    case ReadStatus::not_ordinary: report(path, "not an ordinary file; not read"); break;
    case ReadStatus::too_large: report(path, too_large + "; not read"); break;
    case ReadStatus::read_error: report(path, "read error"); break;
    }
    return false;
}
}

void report(const std::string& path, const std::string& problem)
{
    std::fprintf(stderr, "rzkdump: %s: %s\n", path.c_str(), problem.c_str());
}

bool read_fm_input(const std::string& path, FmBytes& bytes)
{
    return read_input(path, fm_layout::kLargestFileSize,
                      "larger than an .fm file can be (" + std::to_string(fm_layout::kLargestFileSize) + " bytes)",
                      bytes);
}

bool read_song_input(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    return read_input(path, limit, "larger than " + std::to_string(limit) + " bytes", bytes);
}

bool file_holds_midi_song(const std::string& path)
{
    std::shared_ptr<const InputFile> file = open_input_file(path);
    if (!file)
        return false;
    SmfReader reader;
    // A read that fails ends the search as the end of the file would.
    reader_use_source(
        reader,
        [file](std::int64_t offset, std::uint8_t* buffer, std::size_t size) {
            std::size_t got = 0;
            return read_input_part(*file, offset, buffer, size, got) ? got : std::size_t{0};
        },
        input_file_size(*file));
    return holds_midi_song(reader);
}
