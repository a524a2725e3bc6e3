// The converter's reader over an input file as it was opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "smf/smf_reader.h"

// A read that fails, or a file cut short since it was opened, ends the run
// with "ERROR! Unable to read" and the file's name. The reader sees at most
// the file's first `limit` bytes.
void reader_use_file(SmfReader& reader, std::shared_ptr<const InputFile> file, std::int64_t limit = INT64_MAX);
// True when the file is a song the converter would read, its header chunk
// in the first kSongHeaderSearchLimit bytes, so that no such file is ever
// replaced by an output. An .fm file (by its magic) is an older output.
bool file_holds_midi_song(const std::string& path);
