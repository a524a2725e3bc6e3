/*
 * Splits a channel's bytes into notes, rests, commands and the terminator, in one forward pass
 * that looks at the first byte of an item to find its kind and size. The position moves on only
 * once an item is complete, so the items lie end to end and a failed walk keeps those read before
 * the failure. Command operands point into the file's bytes, which must therefore outlive the
 * walk. The operand functions read their values from such items and throw when the bytes are not
 * there.
 */
#include "rzk/channel_walk.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {
std::string hex_byte(std::uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

bool is_note_or_rest_with_length(std::uint8_t byte)
{
    return byte <= cmd::kLastNote || byte == cmd::kRest;
}

bool is_default_length_item(std::uint8_t byte)
{
    return (byte >= cmd::kDefaultLengthFlag && byte <= (cmd::kLastNote | cmd::kDefaultLengthFlag)) ||
           byte == (cmd::kRest | cmd::kDefaultLengthFlag);
}
}

std::uint8_t ByteView::at(std::size_t i) const
{
    if (i >= count)
        throw std::out_of_range("operand " + std::to_string(i) + " of " + std::to_string(count));
    return data[i];
}

bool operator==(const ByteView& view, const std::vector<std::uint8_t>& bytes)
{
    // The sizes are compared first, since std::equal would otherwise read past the end of a
    // shorter vector.
    return view.size() == bytes.size() && std::equal(view.begin(), view.end(), bytes.begin());
}

ChannelWalk walk_channel(const FmBytes& file, std::uint32_t start)
{
    ChannelWalk walk;
    walk_channel(file, start, walk);
    return walk;
}

void walk_channel(const FmBytes& file, std::uint32_t start, ChannelWalk& walk)
{
    // The results of an earlier walk are cleared, but the vector keeps its storage for this one.
    walk.items.clear();
    walk.terminated = false;
    walk.error.clear();
    walk.start = start;
    const std::uint32_t size = static_cast<std::uint32_t>(file.size());
    // Every item takes at least one byte; reserving at once keeps the walk of
    // a long stream from holding two copies while it grows.
    if (start < size)
        walk.items.reserve(size - start);
    std::uint32_t pos = start;
    const std::string past_end = "the stream runs past the end of the file without its terminator FF FF";
    for (;;) {
        // A start at or past the end of the file fails here at once, with no items and the end
        // equal to the start.
        if (pos >= size) {
            walk.error = past_end;
            break;
        }
        StreamItem item;
        item.offset = pos;
        item.byte = file[pos];
        if (is_note_or_rest_with_length(item.byte)) {
            item.kind = item.byte == cmd::kRest ? ItemKind::Rest : ItemKind::Note;
            item.pitch = item.byte;
            if (pos + 1 >= size) {
                walk.error = past_end;
                break;
            }
            // The two bytes FF FF are left unread here, so the next round takes them as the
            // terminator. A lone FF that is not followed by another is read as a length of 255.
            if (file[pos + 1] == cmd::kEnd && pos + 2 < size && file[pos + 2] == cmd::kEnd) {
                item.open = true;
                item.size = 1;
            } else {
                item.length = file[pos + 1];
                item.size = 2;
            }
        } else if (is_default_length_item(item.byte)) {
            item.kind = item.byte == (cmd::kRest | cmd::kDefaultLengthFlag) ? ItemKind::Rest : ItemKind::Note;
            // Taking the flag off gives the same pitch as the form with a length byte, so users of
            // the item need not tell the two apart.
            item.pitch = static_cast<std::uint8_t>(item.byte & ~cmd::kDefaultLengthFlag);
            item.default_length = true;
            item.size = 1;
        } else {
            item.command = find_command(item.byte);
            if (!item.command) {
                walk.error = "unknown command byte " + hex_byte(item.byte) + " at offset " + std::to_string(pos);
                break;
            }
            std::uint32_t operand_bytes = item.command->operand_bytes;
            // The fixed operands must lie within the file before any of them is read. The count
            // byte of a text is among them, so the table has to give a text at least one operand
            // byte.
            if (pos + 1 + operand_bytes > size) {
                walk.error = past_end;
                break;
            }
            if (item.byte == cmd::kText)
                operand_bytes += file[pos + 1];
            // Checked again because a text has just grown by its count: a count of 5 adds five
            // bytes to the fixed ones.
            if (pos + 1 + operand_bytes > size) {
                walk.error = past_end;
                break;
            }
            if (item.byte == cmd::kEnd) {
                if (file[pos + 1] != cmd::kEnd) {
                    walk.error = "0xFF at offset " + std::to_string(pos) + " is not followed by 0xFF";
                    break;
                }
                item.kind = ItemKind::End;
            } else {
                item.kind = ItemKind::Command;
            }
            item.operands.data = file.data() + pos + 1;
            item.operands.count = operand_bytes;
            item.size = 1 + operand_bytes;
        }
        // Each accepted item is at least one byte long, so the loop always gets nearer to the end
        // of the file.
        pos += item.size;
        walk.items.push_back(std::move(item));
        if (walk.items.back().kind == ItemKind::End) {
            walk.terminated = true;
            break;
        }
    }
    // After a failure this is the offset of the item that could not be read, as the position was
    // not moved past it.
    walk.end = pos;
}

std::uint16_t operand_u16(const StreamItem& item)
{
    // The low byte comes first: 34 12 gives 0x1234. A missing byte makes at() throw.
    return static_cast<std::uint16_t>(item.operands.at(0) | item.operands.at(1) << 8);
}

std::int8_t operand_s8(const StreamItem& item, std::size_t index)
{
    std::uint8_t byte = item.operands.at(index);
    // Bytes from 0x80 up stand for negative values: 0xFE is 254 - 256 = -2.
    return static_cast<std::int8_t>(byte < 0x80 ? byte : byte - 256);
}

std::int32_t operand_detune(const StreamItem& item)
{
    if (item.byte == cmd::kDetuneWide) {
        std::uint16_t value = operand_u16(item);
        // The same rule for 16 bits: 0xFFFE is 65534 - 65536 = -2. Widening before the subtraction
        // keeps the sign.
        return value < 0x8000 ? value : std::int32_t{value} - 65536;
    }
    return operand_s8(item, 0);
}
