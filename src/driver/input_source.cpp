#include "driver/input_source.h"

#include <algorithm>

#include "base/message_log.h"

void reader_use_file(SmfReader& reader, std::shared_ptr<const InputFile> file, std::int64_t limit)
{
    std::int64_t size = std::min(input_file_size(*file), limit);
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
