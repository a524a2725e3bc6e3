/*
 * Joins the three low length bytes after a track tag; a byte past the end enters as -1.
 */
#include "smf/track_search.h"

std::optional<std::int32_t> find_next_track(SmfReader& in)
{
    if (!search_chunk(in, "MTrk"))
        return std::nullopt;
    read_byte(in);
    std::int32_t b2 = read_byte(in);
    std::int32_t b3 = read_byte(in);
    std::int32_t b4 = read_byte(in);
    return b2 * 65536 + b3 * 256 + b4;
}
