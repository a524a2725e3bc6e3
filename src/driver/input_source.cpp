/*
 * Connects an opened input file to the SMF reader through a callback, and uses that same reader to
 * probe whether a file is a song.
 */
#include "driver/input_source.h"

#include <algorithm>

#include "base/message_log.h"
#include "output/file_layout.h"
#include "smf/smf_events.h"

void reader_use_file(SmfReader& reader, std::shared_ptr<const InputFile> file, std::int64_t limit)
{
    std::int64_t size = std::min(input_file_size(*file), limit);
    // The callback's copy of the shared pointer keeps the file alive for as long as the reader
    // holds the callback.
    reader_use_source(
        reader,
        [file](std::int64_t offset, std::uint8_t* buffer, std::size_t count) {
            std::size_t got = 0;
            if (!read_input_part(*file, offset, buffer, count, got)) {
                append_messagef("ERROR! Unable to read %s\n", input_file_path(*file).c_str());
                fatal_exit();
            }
            return got;
        },
        size);
}

bool file_holds_midi_song(const std::string& path)
{
    std::shared_ptr<const InputFile> file = open_input_file(path);
    if (!file)
        return false;
    std::uint8_t head[sizeof fm_layout::kMagic];
    // A file shorter than the magic cannot be an older output, so it goes on to the song search.
    if (read_input_at(*file, 0, head, sizeof head) == sizeof head &&
        std::equal(head, head + sizeof head, fm_layout::kMagic))
        return false;
    SmfReader reader;
    reader_use_file(reader, std::move(file), kSongHeaderSearchLimit);
    return holds_midi_song(reader);
}
