// Whether a file is a song the converter would read, so that no such file is
// ever replaced by an output.
#pragma once

#include <string>

// True when the file's header chunk, found by the same search the converter
// uses (so also behind a wrapper or a prefix) within the file's first MiB,
// has the length of a song's. An .fm file (by its magic) is no song.
bool holds_midi_song(const std::string& path);
