// The header chunk of a song: found, checked and, for a format 0 file,
// split into a format 1 image on which the reader goes on.
#pragma once

#include <cstdint>

#include "smf/smf_reader.h"

// What the header says after the checks that need nothing but the header.
// The track count's bytes are as read (-1 at the end of the data); the
// tracks converted are the chunks found, whatever the count says.
struct SmfHeader {
    int track_count_high = 0;
    int track_count_low = 0;
    std::int16_t division = 0;
};

// Rejects what is no song, or a format other than 0 and 1, and has a format
// 0 file split. The read position is then just after the division field.
SmfHeader read_smf_header(SmfReader& reader);
