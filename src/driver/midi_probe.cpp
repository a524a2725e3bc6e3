#include "driver/midi_probe.h"

#include "driver/input_source.h"
#include "platform/platform.h"

bool holds_midi_song(const std::string& path)
{
    std::shared_ptr<const InputFile> file = open_input_file(path);
    if (!file)
        return false;
    SmfReader reader;
    reader_use_file(reader, std::move(file));
    if (!search_chunk(reader, "MThd"))
        return false;
    const int length[4] = {0, 0, 0, 6};
    for (int expected : length)
        if (read_byte(reader) != expected)
            return false;
    return true;
}
