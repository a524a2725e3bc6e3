// The layout of an .fm file: a 2063-byte header with the channel address
// table, the PCM pointer table, the PCM entries and the title field, then
// the channels, each on a 16-byte boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/output_writer.h"

namespace fm_layout {
constexpr std::uint8_t kMagic[4] = {'R', 'Z', 'K', 'M'};
// The fixed bytes of the header: 4 to 8 after the magic, 10 after the PCM
// count, and 13 to 15 after the title offset field.
constexpr std::uint8_t kAfterMagic[5] = {0x18, 0x1C, 0x00, 0x10, 0x01};
constexpr std::uint8_t kAfterPcmCount = 0x80;
constexpr std::uint8_t kAfterTitleOffset[3] = {0xFF, 0xFF, 0xFF};
constexpr std::uint32_t kPcmCountOffset = 9;
constexpr std::uint32_t kTitleOffsetField = 11;
constexpr std::uint32_t kChannelTableOffset = 16;
constexpr std::uint32_t kChannelTableEntries = 128;
constexpr std::uint32_t kPcmPointerOffset = 272;
constexpr std::uint32_t kPcmPointerEntries = 128;
constexpr std::uint32_t kPcmEntryOffset = 528;
constexpr std::uint32_t kPcmEntryAreaSize = 1280;
// A PCM entry's file name (8.3 form) has at most 12 characters before its 0x00.
constexpr std::size_t kPcmNameLimit = 12;
constexpr std::uint32_t kTitleOffset = 1808;
constexpr std::uint32_t kTitleFieldSize = 255;
constexpr std::uint32_t kHeaderSize = 2063;
constexpr std::uint32_t kChannelAlignment = 16;
// Channel addresses are 16-bit counts of 16-byte units.
constexpr std::uint32_t kChannelStartLimit = 1048576;
// No channel stream reaches 64 KiB: the converter holds each one in a buffer
// whose size is a 16-bit count. With the last channel starting below 1 MiB,
// no .fm file is larger than this.
constexpr std::uint32_t kLongestStream = 65536;
constexpr std::uint32_t kLargestFileSize = kChannelStartLimit + kLongestStream;
}

// The five recorded positions of the header's tables.
struct OutputLayout {
    std::int32_t pcm_count_pos = 0;
    std::int32_t channel_table_pos = 0;
    std::int32_t pcm_pointer_pos = 0;
    std::int32_t pcm_entry_pos = 0;
    std::int32_t title_pos = 0;
};

// Writes bytes 0 to 2062 with their placeholders and records the positions;
// the writer is left at offset 2063.
void write_header(OutputWriter& out, OutputLayout& layout);

// The start of the next channel after the current end: the next multiple of
// 16, a full 16 further when the end is already aligned.
std::uint32_t next_channel_start(std::uint32_t end);

// Enters a channel that starts at `start` into the channel address table.
void write_channel_entry(OutputWriter& out, OutputLayout& layout, std::uint32_t start);

// The PCM table: for each PCM number in use, in ascending order, a 16-bit
// pointer in the pointer table and an entry in the entry area: the number,
// its file name and a 0x00.
//
// The name an entry holds for a configured name: cut at its first 0x00, and
// after kPcmNameLimit characters.
std::string_view pcm_entry_name(std::string_view configured);
// The bytes of an entry with this name.
constexpr std::uint32_t pcm_entry_size(std::size_t name_size)
{
    return 2 + static_cast<std::uint32_t>(name_size);
}
// Whether `count` entries of `entry_bytes` in all fit: the pointer table
// holds 128 of them, and the entries must end before the title field.
bool pcm_table_fits(std::uint32_t count, std::uint32_t entry_bytes);
// Writes the next entry and its pointer; the writer's position is kept.
void write_pcm_entry(OutputWriter& out, OutputLayout& layout, std::uint8_t number, std::string_view name);
// Writes the count of entries; the writer's position is kept.
void write_pcm_count(OutputWriter& out, const OutputLayout& layout, std::uint8_t count);
