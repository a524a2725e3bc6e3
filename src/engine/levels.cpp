#include "engine/levels.h"

#include <array>
#include <cmath>

#include "engine/cube_root_steps.h"

namespace {
constexpr std::int32_t kLowestLevel = 0;
constexpr std::int32_t kHighestLevel = 255;

// The curve value C of a slot, after the track program and the slot's volume
// have been settled.
[[gnu::always_inline]] inline std::int32_t curve_of_slot(Conversion& cv, int slot)
{
    latch_track_program(cv);
    Slot& s = cv.slots.slot[static_cast<std::size_t>(slot)];
    if (s.volume == kVolumeNotSet)
        s.volume = cv.channels.channel[static_cast<std::size_t>(cv.state.midi_channel)].volume;
    std::int32_t product = static_cast<std::int32_t>(s.volume) * s.expression * s.velocity;
    // Only a data byte cut off by the end of the file can make the product
    // negative; such a conversion is about to fail, and counts it as silence.
    if (product != s.curve_product) {
        s.curve_product = product;
        s.curve = curve_of_product(product);
    }
    return s.curve;
}

std::int32_t power_step(std::int32_t product)
{
    return static_cast<std::int32_t>(std::pow(static_cast<double>(product), 0.333));
}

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
constexpr std::array<std::int32_t, cube_root::kTopStep + 1> kBentSteps = make_bent_steps();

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
constexpr std::array<std::uint8_t, kScaledCount> kScaledLevels = make_scaled_levels();

std::int16_t scaled_level(std::int32_t t)
{
    // One unsigned compare: a t below the table wraps to a large index.
    const std::uint32_t index = static_cast<std::uint32_t>(t) - static_cast<std::uint32_t>(kScaledFrom);
    if (index < kScaledCount)
        return kScaledLevels[index];
    return t < 0 ? kLowestLevel : kHighestLevel;
}
}

std::int32_t cube_root_step(std::int32_t product)
{
    if (product <= 0)
        return 0;
    if (product > kTabledProduct)
        return power_step(product);
    return static_cast<std::int32_t>(cube_root::tabled_step(product));
}

std::int32_t curve_of_product(std::int32_t product)
{
    if (product <= 0 || product > kTabledProduct)
        return bent_step(cube_root_step(product));
    return kBentSteps[cube_root::tabled_step(product)];
}

void set_sends(ConverterState& st, std::int16_t reverb, std::int16_t chorus)
{
    st.reverb_send = reverb;
    st.chorus_send = chorus;
    st.send_offset = static_cast<std::int16_t>(reverb / 50 + chorus / 23);
}

std::int16_t melodic_level(Conversion& cv, int slot)
{
    std::int32_t c = curve_of_slot(cv, slot);
    const ConverterState& st = cv.state;
    std::int32_t t = c + program_row(cv.config, st.track_program).level_offset + st.main_volume + st.send_offset - 4;
    return scaled_level(t);
}

std::int16_t drum_level(Conversion& cv, int slot, const DrumKeyRow& key_row)
{
    std::int32_t c = curve_of_slot(cv, slot);
    const ConverterState& st = cv.state;
    std::int32_t t = c + key_row.level_offset + st.main_volume + st.drum_volume + st.send_offset - 2;
    return scaled_level(t);
}

std::int16_t drum_level(Conversion& cv, int slot, int key)
{
    const std::int16_t program = latch_track_program(cv);
    return drum_level(cv, slot, drum_key_row(cv.config, drum_set_for_program(cv.config, program), key));
}
