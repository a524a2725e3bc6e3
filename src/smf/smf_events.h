// Facts of the Standard MIDI File's event stream that every reader of it
// shares.
#pragma once

#include <cstdint>

#include "smf/smf_reader.h"

// The header chunk as both the converter and the format 0 splitter look for
// it: "MThd" anywhere, then a length of 6. All four length bytes are read
// even when an early one is wrong.
enum class HeaderChunk { missing, bad_length, found };
HeaderChunk find_header_chunk(SmfReader& reader);
// True when that search finds a song's header chunk (so also behind a
// wrapper or a prefix): data the converter would read as a song.
inline bool holds_midi_song(SmfReader& reader)
{
    return find_header_chunk(reader) == HeaderChunk::found;
}
// How far into an existing file the search for a song's header chunk looks
// before the file is replaced by an output: beyond any wrapper or prefix a
// song comes with, and read in about a millisecond, so that an old output of
// any size is told apart at once.
constexpr std::int64_t kSongHeaderSearchLimit = 1 << 20;
