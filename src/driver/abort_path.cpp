/*
 * Ends a run that cannot go on: the registered tidy callback runs first, then the buffers are
 * released, and fatal_exit comes last because it flushes the messages and throws, so nothing after
 * it would run.
 */
#include "driver/abort_path.h"

#include "driver/message_log.h"
#include "engine/channel_buffers.h"
#include "smf/format0_split.h"

namespace {
OpenFilesTidy g_tidy = nullptr;

void tidy_open_files()
{
    // Null until a callback is registered, and then there is nothing to tidy.
    if (g_tidy)
        g_tidy();
}
}

void set_open_files_tidy(OpenFilesTidy tidy)
{
    g_tidy = tidy;
}

void abort_conversion(ChannelStreamTable& streams)
{
    tidy_open_files();
    release_channel_buffers(streams, kSlotCount);
    fatal_exit();
}

void abort_channels(ChannelStreamTable& streams, int count)
{
    tidy_open_files();
    release_channel_buffers(streams, count);
    fatal_exit();
}

void abort_split(SplitBuffers& buffers, int count)
{
    tidy_open_files();
    release_split_buffers(buffers, count);
    fatal_exit();
}

void abort_unreadable_input(const std::string& path)
{
    append_messagef("ERROR! Unable to read %s\n", path.c_str());
    tidy_open_files();
    fatal_exit();
}
