/*
 * Tells a missing header tag from a wrong length; the read stands left of && so no byte is
 * skipped.
 */
#include "smf/smf_events.h"

HeaderChunk find_header_chunk(SmfReader& reader)
{
    if (!search_chunk(reader, "MThd"))
        return HeaderChunk::missing;
    const int expected_length[4] = {0, 0, 0, 6};
    bool length_ok = true;
    for (int expected : expected_length)
        length_ok = (read_byte(reader) == expected) && length_ok;
    return length_ok ? HeaderChunk::found : HeaderChunk::bad_length;
}
