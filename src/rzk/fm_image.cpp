/*
 * Turns the raw bytes of an .fm file into an FmHeader, with small helpers for its names and texts.
 * read_fm_header checks the size first, because title_field_unused and the plain file[] reads rely
 * on a complete header. Channel starts and PCM pointers are collected as the tables give them, so
 * a value past the end of the file still appears in the result.
 */
#include "rzk/fm_image.h"

#include <algorithm>
#include <cstdio>

#include "output/file_layout.h"

// Low byte first: the bytes 34 12 read as 0x1234. at() throws std::out_of_range when either byte
// lies past the end.
std::uint16_t read_u16(const FmBytes& file, std::uint32_t offset)
{
    return static_cast<std::uint16_t>(file.at(offset) | file.at(offset + 1) << 8);
}

bool title_field_unused(const FmBytes& file)
{
    for (std::uint32_t i = fm_layout::kTitleOffset; i < fm_layout::kHeaderSize; ++i)
        if (file[i] != 0xFF)
            return false;
    return file.size() == fm_layout::kHeaderSize || file[fm_layout::kHeaderSize] != 0xFF;
}

FmHeader read_fm_header(const FmBytes& file)
{
    if (file.size() < fm_layout::kHeaderSize)
        throw FmError("file is " + std::to_string(file.size()) + " bytes, shorter than the " +
                      std::to_string(fm_layout::kHeaderSize) + "-byte header");
    FmHeader header;
    header.magic.assign(file.begin(), file.begin() + 4);
    header.pcm_count = file[fm_layout::kPcmCountOffset];

    if (!title_field_unused(file)) {
        header.has_title = true;
        std::uint32_t length = file[fm_layout::kTitleOffset];
        std::uint32_t first = fm_layout::kTitleOffset + 1;
        // A length byte that reaches past the end of the file is cut to the bytes there are.
        std::uint32_t last = std::min<std::uint32_t>(first + length, static_cast<std::uint32_t>(file.size()));
        header.title.assign(file.begin() + first, file.begin() + last);
    }

    for (std::uint32_t i = 0; i < fm_layout::kChannelTableEntries; ++i) {
        std::uint16_t entry = read_u16(file, fm_layout::kChannelTableOffset + 2 * i);
        if (entry == 0xFFFF)
            break;
        header.channel_starts.push_back(std::uint32_t{entry} * fm_layout::kChannelAlignment);
    }

    const std::uint32_t area_end = fm_layout::kPcmEntryOffset + fm_layout::kPcmEntryAreaSize;
    for (std::uint32_t i = 0; i < fm_layout::kPcmPointerEntries; ++i) {
        std::uint16_t pointer = read_u16(file, fm_layout::kPcmPointerOffset + 2 * i);
        if (pointer == 0xFFFF)
            break;
        header.pcm_pointers.push_back(pointer);
        // The pointer stays in the list but gets no entry, so pcm_pointers can be longer than
        // pcm_entries.
        if (pointer >= file.size())
            continue;
        FmPcmEntry entry;
        entry.offset = pointer;
        entry.number = file[pointer];
        // A name that starts in the PCM area may not run out of it; one that starts elsewhere is
        // bounded by the file's end.
        std::uint32_t end = pointer >= fm_layout::kPcmEntryOffset && pointer < area_end
                                ? area_end
                                : static_cast<std::uint32_t>(file.size());
        std::uint32_t p = pointer + 1;
        while (p < end && file[p] != 0x00)
            entry.name += static_cast<char>(file[p++]);
        entry.terminated = p < end;
        header.pcm_entries.push_back(entry);
    }
    return header;
}

std::string pcm_name(const FmHeader& header, std::uint8_t number)
{
    // When two entries carry the same number, the first in table order wins.
    for (const FmPcmEntry& entry : header.pcm_entries)
        if (entry.number == number)
            return entry.name;
    return std::string();
}

std::string escape_text(const std::string& text)
{
    std::string out;
    // unsigned char keeps bytes from 0x80 up positive, so 0xE9 prints as \xE9.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        }
    }
    return out;
}
