#include "driver/midi_probe.h"

#include <algorithm>

#include "driver/input_source.h"
#include "output/file_layout.h"
#include "platform/platform.h"

namespace {
// How far into a file the search for a song's header chunk looks: beyond
// any wrapper or prefix a song comes with, and read in about a millisecond,
// so that an old output of any size is told apart at once.
constexpr std::int64_t kHeaderSearchLimit = 1 << 20;
}

bool holds_midi_song(const std::string& path)
{
    std::shared_ptr<const InputFile> file = open_input_file(path);
    if (!file)
        return false;
    // An .fm file is an older output, whatever its bytes further on.
    std::uint8_t head[sizeof fm_layout::kMagic];
    if (read_input_at(*file, 0, head, sizeof head) == sizeof head &&
        std::equal(head, head + sizeof head, fm_layout::kMagic))
        return false;
    SmfReader reader;
    reader_use_file(reader, std::move(file), kHeaderSearchLimit);
    if (!search_chunk(reader, "MThd"))
        return false;
    const int length[4] = {0, 0, 0, 6};
    for (int expected : length)
        if (read_byte(reader) != expected)
            return false;
    return true;
}
