#include "driver/input_source.h"

#include "base/message_log.h"
#include "smf/smf_events.h"

void reader_use_file(SmfReader& reader, std::shared_ptr<const InputFile> file)
{
    std::int64_t size = input_file_size(*file);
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
    SmfReader reader;
    reader_use_file(reader, std::move(file));
    return holds_midi_song(reader);
}
