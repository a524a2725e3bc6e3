/*
 * Lays out the header with placeholders, then goes back to enter values as they become known.
 * write_header must run first, because the entry functions write at the positions it records in
 * OutputLayout. Adding an entry moves its table's position on, so the order of calls is the order
 * in the file. The PCM functions put the writer back where it was, while write_channel_entry
 * leaves it inside the table.
 */
#include "output/file_layout.h"

#include <algorithm>

namespace {
std::int32_t position(const OutputWriter& out)
{
    return static_cast<std::int32_t>(output_tell(out));
}
}

void write_header(OutputWriter& out, OutputLayout& layout)
{
    output_reserve(out, fm_layout::kHeaderSize);
    output_write_bytes(out, fm_layout::kMagic, sizeof fm_layout::kMagic);
    output_write_bytes(out, fm_layout::kAfterMagic, sizeof fm_layout::kAfterMagic);
    layout.pcm_count_pos = position(out);
    output_write_byte(out, 0x00);
    output_write_byte(out, fm_layout::kAfterPcmCount);
    output_write_fill(out, 2, 0xFF);   // the title offset, entered below
    output_write_bytes(out, fm_layout::kAfterTitleOffset, sizeof fm_layout::kAfterTitleOffset);
    layout.channel_table_pos = position(out);
    output_write_fill(out, 2 * fm_layout::kChannelTableEntries, 0xFF);
    layout.pcm_pointer_pos = position(out);
    output_write_fill(out, 2 * fm_layout::kPcmPointerEntries, 0xFF);
    layout.pcm_entry_pos = position(out);
    output_write_fill(out, fm_layout::kPcmEntryAreaSize, 0xFF);
    layout.title_pos = position(out);
    output_write_fill(out, fm_layout::kTitleFieldSize, 0xFF);
    std::uint32_t end = output_tell(out);
    // The title offset field lies 2 bytes after the PCM count, at 9 + 2 = 11.
    output_seek(out, static_cast<std::uint32_t>(layout.pcm_count_pos + 2));
    output_write_u16(out, static_cast<std::uint16_t>(layout.title_pos));
    output_seek(out, end);
}

std::uint32_t next_channel_start(std::uint32_t end)
{
    // 2063 gives 2063 + 16 - 15 = 2064, and 2064 gives 2080.
    return end + fm_layout::kChannelAlignment - end % fm_layout::kChannelAlignment;
}

void write_channel_entry(OutputWriter& out, OutputLayout& layout, std::uint32_t start)
{
    output_seek(out, static_cast<std::uint32_t>(layout.channel_table_pos));
    // The two bytes hold start / 16, low byte first: 2064 gives 0x81 0x00. The second byte has
    // room only for starts below 1048576.
    output_write_byte(out, static_cast<std::uint8_t>((start % 4096) / 16));
    output_write_byte(out, static_cast<std::uint8_t>(start / 4096));
    layout.channel_table_pos += 2;
}

std::string_view pcm_entry_name(std::string_view configured)
{
    // Without a 0x00, find gives npos and the limit decides. The result points into the configured
    // text and must not outlive it.
    return configured.substr(0, std::min(configured.find('\0'), fm_layout::kPcmNameLimit));
}

bool pcm_table_fits(std::uint32_t count, std::uint32_t entry_bytes)
{
    // The entry area is 1808 - 528 = 1280 bytes: 91 entries of 14 bytes fit, 92 do not.
    return count <= fm_layout::kPcmPointerEntries && fm_layout::kPcmEntryOffset + entry_bytes <= fm_layout::kTitleOffset;
}

void write_pcm_entry(OutputWriter& out, OutputLayout& layout, std::uint8_t number, std::string_view name)
{
    const std::uint32_t end = output_tell(out);
    output_seek(out, static_cast<std::uint32_t>(layout.pcm_pointer_pos));
    output_write_u16(out, static_cast<std::uint16_t>(layout.pcm_entry_pos & 0xFFFF));
    layout.pcm_pointer_pos += 2;
    output_seek(out, static_cast<std::uint32_t>(layout.pcm_entry_pos));
    output_write_byte(out, number);
    output_write_bytes(out, reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    output_write_byte(out, 0x00);
    // This must match the bytes just written, or the next pointer would miss its entry.
    layout.pcm_entry_pos += static_cast<std::int32_t>(pcm_entry_size(name.size()));
    output_seek(out, end);
}

void write_pcm_count(OutputWriter& out, const OutputLayout& layout, std::uint8_t count)
{
    const std::uint32_t end = output_tell(out);
    output_seek(out, static_cast<std::uint32_t>(layout.pcm_count_pos));
    output_write_byte(out, count);
    output_seek(out, end);
}
