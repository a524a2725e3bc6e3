// The converter's reader over an input file as it was opened.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "smf/smf_reader.h"

// A read that fails, or a file cut short since it was opened, ends the run
// with "ERROR! Unable to read" and the file's name.
void reader_use_file(SmfReader& reader, std::shared_ptr<const InputFile> file);
// True when the file is a song the converter would read, so that no such
// file is ever replaced by an output.
bool file_holds_midi_song(const std::string& path);
