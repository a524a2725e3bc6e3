// The converter's reader over an input file as it was opened.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "smf/smf_reader.h"

// A read that fails, or a file cut short since it was opened, ends the run
// with "ERROR! Unable to read" and the file's name. The reader sees at most
// the file's first `limit` bytes.
void reader_use_file(SmfReader& reader, std::shared_ptr<const InputFile> file, std::int64_t limit = INT64_MAX);
