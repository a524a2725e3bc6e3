#pragma once

#include <cstdint>
#include <optional>

#include "smf/smf_reader.h"

// Finds the next "MTrk" chunk and reads its length field; the read position
// is then at the track's first delta time. Nothing when no chunk is left.
// The length serves only the progress line: its top byte is not kept.
std::optional<std::int32_t> find_next_track(SmfReader& reader);
