// Walking a channel stream into its items. The terminator FF FF can only be
// found this way: length and operand bytes may be 0xFF too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/command_bytes.h"
#include "rzk/fm_image.h"

enum class ItemKind : std::uint8_t { Note, Rest, Command, End };

// Bytes of the file an item refers to, without a copy: a walk of the largest
// file holds a million items, and one allocation each would double its size.
struct ByteView {
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;
    const std::uint8_t* data = nullptr;
    std::uint32_t count = 0;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const_iterator begin() const { return data; }
    const_iterator end() const { return data + count; }
    std::uint8_t operator[](std::size_t i) const { return data[i]; }
    // Throws std::out_of_range past the end, as a vector's at() does.
    std::uint8_t at(std::size_t i) const;
};
bool operator==(const ByteView& view, const std::vector<std::uint8_t>& bytes);

struct StreamItem {
    std::uint32_t offset = 0;   // file offset of the item's first byte
    std::uint32_t size = 0;     // bytes of the item, operands included
    ItemKind kind = ItemKind::End;
    std::uint8_t byte = 0;      // the first byte
    // Notes and rests.
    std::uint8_t pitch = 0;
    bool default_length = false;  // the + 0x80 form, no length byte
    bool open = false;            // no length: the item that was open when the track ended
    std::uint8_t length = 0;      // the length byte when there is one
    // Commands: the table entry and the bytes after the command byte (for a
    // text, the count byte and the text), valid while the file is.
    const CommandInfo* command = nullptr;
    ByteView operands;
};

struct ChannelWalk {
    std::uint32_t start = 0;
    std::uint32_t end = 0;        // just past the terminator, or where the walk stopped
    std::vector<StreamItem> items;
    bool terminated = false;
    std::string error;            // why the walk stopped short of the terminator
};

// Reads items from `start` to the terminator. A walk that meets an unknown
// command byte or the end of the file stops there and says why in `error`.
// A note or rest byte directly followed by FF FF is an item without a length
// (the item open when the track ended), not a length of 255: the converter
// writes lengths of 1 to 192 only.
ChannelWalk walk_channel(const FmBytes& file, std::uint32_t start);
// The same into a walk whose item storage is used again: a file may point
// its 128 channels into one long stream, and fresh storage for each walk costs
// more than the walk.
void walk_channel(const FmBytes& file, std::uint32_t start, ChannelWalk& walk);

// Operand values of a command item.
std::uint16_t operand_u16(const StreamItem& item);
std::int8_t operand_s8(const StreamItem& item, std::size_t index);
// The detune of 0x77 (signed byte) or 0x7E (signed 16-bit).
std::int32_t operand_detune(const StreamItem& item);
