/*
 * Reads the inputs whole and tells songs from .fm files, so that a file given in the wrong place
 * gets a message that helps. read_input handles size and read errors for both kinds; the public
 * readers then judge the content. The magic is a test of the first bytes, while a song is searched
 * for with an SmfReader, over bytes in memory or over an open file.
 */
#include "inputs.h"

#include <algorithm>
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

bool begins_with_fm_magic(const std::vector<std::uint8_t>& bytes)
{
    // The size is tested first because std::equal reads as many bytes as the magic has, which a
    // shorter or empty file does not hold.
    return bytes.size() >= sizeof fm_layout::kMagic &&
           std::equal(fm_layout::kMagic, fm_layout::kMagic + sizeof fm_layout::kMagic, bytes.begin());
}

// Takes its bytes by value, as the reader is given them to keep while the caller still needs its
// own.
bool holds_midi_song(std::vector<std::uint8_t> bytes)
{
    SmfReader reader;
    reader_use_bytes(reader, std::move(bytes));
    return holds_midi_song(reader);
}
}

void report(const std::string& path, const std::string& problem)
{
    std::fprintf(stderr, "rzkdump: %s: %s\n", path.c_str(), problem.c_str());
}

bool read_fm_input(const std::string& path, FmBytes& bytes)
{
    if (!read_input(path, fm_layout::kLargestFileSize,
                    "larger than an .fm file can be (" + std::to_string(fm_layout::kLargestFileSize) + " bytes)",
                    bytes))
        return false;
    // The magic is tested first, which spares a real .fm file the copy and the search. A file that
    // is neither kind passes too, and is left to the code that reads the format.
    if (begins_with_fm_magic(bytes) || !holds_midi_song(bytes))
        return true;
    std::fprintf(stderr, "rzkdump: %s is a Standard MIDI File; convert it with ostrel first\n", path.c_str());
    return false;
}

bool read_song_input(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    if (!read_input(path, limit, "larger than " + std::to_string(limit) + " bytes", bytes))
        return false;
    // Only an .fm file is turned away here; whether the bytes are a song is left to the
    // comparison.
    if (!begins_with_fm_magic(bytes))
        return true;
    std::fprintf(stderr, "rzkdump: %s is an .fm file; give the Standard MIDI File it was converted from\n",
                 path.c_str());
    return false;
}

bool file_holds_midi_song(const std::string& path)
{
    std::shared_ptr<const InputFile> file = open_input_file(path);
    // False also stands for a file that cannot be opened, so output_refusal tests readability
    // before it asks.
    if (!file)
        return false;
    SmfReader reader;
    // A read that fails ends the search as the end of the file would.
    reader_use_source(
        reader,
        [file](std::int64_t offset, std::uint8_t* buffer, std::size_t size) {
            // The lambda holds its own share of the file, which keeps it open for as long as the
            // reader keeps its source.
            std::size_t got = 0;
            return read_input_part(*file, offset, buffer, size, got) ? got : std::size_t{0};
        },
        std::min(input_file_size(*file), kSongHeaderSearchLimit));
    return holds_midi_song(reader);
}
