// Reading the header of an .fm file: the channel address table, the PCM
// table and the title, as they stand in the file's bytes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using FmBytes = std::vector<std::uint8_t>;

// A file the reader cannot make sense of (too short, a stream that cannot be
// walked, a playback that does not fit the target format).
struct FmError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FmPcmEntry {
    std::uint32_t offset = 0;   // where the pointer table says the entry is
    std::uint8_t number = 0;
    std::string name;
    bool terminated = false;    // the name's 0x00 lies inside the PCM area
};

struct FmHeader {
    std::string magic;
    bool has_title = false;
    std::string title;
    std::uint8_t pcm_count = 0;              // the count byte at offset 9
    std::vector<std::uint16_t> pcm_pointers; // up to the first FF FF
    std::vector<FmPcmEntry> pcm_entries;     // one per pointer inside the file
    std::vector<std::uint32_t> channel_starts;
};

std::uint16_t read_u16(const FmBytes& file, std::uint32_t offset);

// Throws FmError when the file is shorter than the header.
FmHeader read_fm_header(const FmBytes& file);

// The unused title field is all 0xFF, which also reads as a length byte of
// 255; a real 255-byte title ends in the byte at 2063, which the converter
// otherwise leaves as zero padding.
bool title_field_unused(const FmBytes& file);

// The file name of a PCM number, or an empty string when the table lacks it.
std::string pcm_name(const FmHeader& header, std::uint8_t number);

// Text bytes as they are when printable ASCII, else as \xNN (also for " and \).
std::string escape_text(const std::string& text);
