// 32-bit signed arithmetic that wraps modulo 2^32 (two's complement), as the
// converter's times and products do, without undefined behaviour.
#pragma once

#include <cstdint>

inline std::int32_t from_u32(std::uint32_t value)
{
    return value <= 0x7FFFFFFFu ? static_cast<std::int32_t>(value)
                                : -static_cast<std::int32_t>(~value) - 1;
}

inline std::int32_t wrap_add(std::int32_t a, std::int32_t b)
{
    return from_u32(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t wrap_sub(std::int32_t a, std::int32_t b)
{
    return from_u32(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

inline std::int32_t wrap_mul(std::int32_t a, std::int32_t b)
{
    return from_u32(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncating division; the one quotient that does not fit (INT32_MIN / -1)
// wraps to INT32_MIN.
inline std::int32_t wrap_div(std::int32_t a, std::int32_t b)
{
    if (b == -1)
        return wrap_sub(0, a);
    return a / b;
}
