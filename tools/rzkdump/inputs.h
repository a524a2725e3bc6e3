// Reading rzkdump's inputs: the .fm file, the song of a comparison, and the
// probes that tell what an existing file is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rzk/fm_image.h"

// "rzkdump: PATH: problem" on standard error.
void report(const std::string& path, const std::string& problem);

// Reads an .fm file whole; false after saying why not (a Standard MIDI File
// given in its place is told to be converted first).
bool read_fm_input(const std::string& path, FmBytes& bytes);
// Reads the song of a comparison, of at most `limit` bytes; false after
// saying why not (an .fm file given in its place among the reasons).
bool read_song_input(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);

// True when the file holds a song the converter would read (found by its
// own header search in the file's first kSongHeaderSearchLimit bytes, so
// also behind a wrapper or a prefix).
bool file_holds_midi_song(const std::string& path);
