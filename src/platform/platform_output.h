// The system calls behind WholeOutput, one implementation for each system.
// Only whole_output.cpp calls them: everything else writes through
// WholeOutput, which cannot forget to give up an unfinished output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

struct PlatformFile;

// nullptr when the output cannot be made.
PlatformFile* create_output_file(const OutputTarget& target);
bool write_output_bytes(PlatformFile* file, const std::uint8_t* data, std::size_t size);
// Completes the output and frees `file`. False when it could not be written
// out, and then nothing that create_output_file made is left.
bool commit_output_file(PlatformFile* file);
// Gives the output up and frees `file`: removes only what create_output_file made.
void discard_output_file(PlatformFile* file);
