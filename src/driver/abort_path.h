// The abort variants: each tidies up what the current conversion has made
// (the half-written output file, the input, the buffers), then ends the run
// through fatal_exit. The caller has appended its message first.
#pragma once

#include <string>

struct ChannelStreamTable;
struct SplitBuffers;

// The driver registers how to close the current input and output files and
// delete the output by its saved name; conversions in memory register nothing.
using OpenFilesTidy = void (*)();
void set_open_files_tidy(OpenFilesTidy tidy);

// Once the channel buffers of the current file exist.
[[noreturn]] void abort_conversion(ChannelStreamTable& streams);
// While the channel buffers are being allocated: releases slots 0 to count - 1.
[[noreturn]] void abort_channels(ChannelStreamTable& streams, int count);
// From the format 0 splitter: releases its first count track buffers.
[[noreturn]] void abort_split(SplitBuffers& buffers, int count);
// The input file could not be read (a read error, or the file cut short
// while it was being converted): reports it and ends the run.
[[noreturn]] void abort_unreadable_input(const std::string& path);
