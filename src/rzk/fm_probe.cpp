/*
 * Compares a file's first bytes with the format's magic; a null file or a short read counts as no
 * match.
 */
#include "rzk/fm_probe.h"

#include <algorithm>
#include <cstdint>

#include "output/file_layout.h"
#include "platform/platform.h"

bool holds_fm_file(const std::string& path)
{
    std::shared_ptr<const InputFile> file = open_input_file(path);
    std::uint8_t head[sizeof fm_layout::kMagic];
    return file && read_input_at(*file, 0, head, sizeof head) == sizeof head &&
           std::equal(head, head + sizeof head, fm_layout::kMagic);
}
