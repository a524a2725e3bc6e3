// The pieces of a level that every note and hit computes, inline for the
// event loop: the slot's curve value, and the scale to the level byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/conversion.h"
#include "engine/cube_root_steps.h"

// The step of the product bent by the quadratic curve.
std::int32_t curve_of_product(std::int32_t product);

namespace level_curve {
constexpr std::int32_t kLowestLevel = 0;
constexpr std::int32_t kHighestLevel = 255;

// The quadratic bend of a step into the curve value.
constexpr std::int32_t bent_step(std::int32_t f)
{
    return (-(f * f)) / 202 + (f * 821) / 504;
}

constexpr std::array<std::int32_t, cube_root::kTopStep + 1> make_bent_steps()
{
    std::array<std::int32_t, cube_root::kTopStep + 1> bent{};
    for (std::size_t f = 0; f < bent.size(); ++f)
        bent[f] = bent_step(static_cast<std::int32_t>(f));
    return bent;
}
inline constexpr std::array<std::int32_t, cube_root::kTopStep + 1> kBentSteps = make_bent_steps();

// The level operand is one byte: switches and offsets far enough out would
// wrap a level into the opposite end of the scale, so it stops at either end.
constexpr std::int32_t clamped_scaled_level(std::int32_t t)
{
    std::int32_t level = (t * 87) / 127 + 40;
    return level < kLowestLevel ? kLowestLevel : level > kHighestLevel ? kHighestLevel : level;
}

// The scaled levels of every t from kScaledFrom on; below it the level is
// 0 (from t = -59 down), from the end of the table on 255 (from t = 314 up).
constexpr std::int32_t kScaledFrom = -64;
constexpr std::size_t kScaledCount = 384;
static_assert(clamped_scaled_level(kScaledFrom) == kLowestLevel
              && clamped_scaled_level(kScaledFrom + static_cast<std::int32_t>(kScaledCount)) == kHighestLevel);

constexpr std::array<std::uint8_t, kScaledCount> make_scaled_levels()
{
    std::array<std::uint8_t, kScaledCount> levels{};
    for (std::size_t i = 0; i < kScaledCount; ++i)
        levels[i] = static_cast<std::uint8_t>(clamped_scaled_level(kScaledFrom + static_cast<std::int32_t>(i)));
    return levels;
}
inline constexpr std::array<std::uint8_t, kScaledCount> kScaledLevels = make_scaled_levels();

inline std::int16_t scaled_level(std::int32_t t)
{
    // One unsigned compare: a t below the table wraps to a large index.
    const std::uint32_t index = static_cast<std::uint32_t>(t) - static_cast<std::uint32_t>(kScaledFrom);
    if (index < kScaledCount)
        return kScaledLevels[index];
    return t < 0 ? kLowestLevel : kHighestLevel;
}

// The curve value C of a slot, after its volume has been settled.
[[gnu::always_inline]] inline std::int32_t curve_of_slot(Conversion& cv, int slot)
{
    Slot& s = cv.slots.slot[static_cast<std::size_t>(slot)];
    if (s.volume == kVolumeNotSet)
        s.volume = cv.channels.channel[static_cast<std::size_t>(cv.state.midi_channel)].volume;
    std::int32_t product = static_cast<std::int32_t>(s.volume) * s.expression * s.velocity;
    if (product != s.curve_product) {
        s.curve_product = product;
        // Only a data byte cut off by the end of the file can make the product
        // negative; such a conversion is about to fail, and counts it as
        // silence. That and products beyond the tables take the long way.
        const bool tabled = static_cast<std::uint32_t>(product) - 1 < static_cast<std::uint32_t>(cube_root::kTabledProduct);
        s.curve = tabled ? kBentSteps[cube_root::tabled_step(product)] : curve_of_product(product);
    }
    return s.curve;
}
}
