// The narrowing steps of the converter's integers, written out so that no
// conversion depends on implementation-defined behaviour.
#pragma once

#include <cstdint>

// The low 8 bits of a value, as the channel streams store bytes.
inline std::uint8_t low_byte(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// The low 16 bits of a 32-bit value as a signed 16-bit number.
inline std::int16_t low16_signed(std::int32_t value)
{
    std::int32_t low = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
    return static_cast<std::int16_t>(low >= 0x8000 ? low - 0x10000 : low);
}
