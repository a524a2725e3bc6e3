#include "engine/levels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr std::int32_t kLowestLevel = 0;
constexpr std::int32_t kHighestLevel = 255;

// The curve value C of a slot, after the track program and the slot's volume
// have been settled.
std::int32_t curve_of_slot(Conversion& cv, int slot)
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

// first[f - 1] is the smallest product whose step is f or more. The steps
// only grow with the product, so each start is found from a close guess by
// stepping while pow itself says the guess is too high or too low.
std::vector<std::int32_t> make_step_starts()
{
    std::vector<std::int32_t> first;
    const std::int32_t top = power_step(kTabledProduct);
    std::int32_t low = 1;
    for (std::int32_t step = 1; step <= top; ++step) {
        const double estimate = std::ceil(std::pow(static_cast<double>(step), 1.0 / 0.333));
        std::int32_t start = static_cast<std::int32_t>(std::clamp(estimate, static_cast<double>(low),
                                                                  static_cast<double>(kTabledProduct)));
        while (start > low && power_step(start - 1) >= step)
            --start;
        while (power_step(start) < step)
            ++start;
        first.push_back(start);
        low = start;
    }
    return first;
}

// The steps by blocks of 1024 products: the step at the start of each block,
// from which a product's own step is a few starts further at most.
constexpr int kBlockShift = 10;

// The quadratic bend of a step into the curve value.
std::int32_t bent_step(std::int32_t f)
{
    return (-(f * f)) / 202 + (f * 821) / 504;
}

struct CubeRootSteps {
    std::vector<std::int32_t> first;
    std::vector<std::uint8_t> at_block;
    std::vector<std::int32_t> bent;   // bent_step of every tabled step, made once
};

CubeRootSteps make_cube_root_steps()
{
    CubeRootSteps steps{make_step_starts(), {}, {}};
    for (std::int32_t f = 0; f <= static_cast<std::int32_t>(steps.first.size()); ++f)
        steps.bent.push_back(bent_step(f));
    std::size_t step = 0;
    for (std::int32_t block = 0; block <= (kTabledProduct >> kBlockShift); ++block) {
        while (step < steps.first.size() && steps.first[step] <= (block << kBlockShift))
            ++step;
        steps.at_block.push_back(static_cast<std::uint8_t>(step));
    }
    return steps;
}

// The level operand is one byte: switches and offsets far enough out would
// wrap a level into the opposite end of the scale, so it stops at either end.
std::int16_t scaled_level(std::int32_t t)
{
    std::int32_t level = (t * 87) / 127 + 40;
    return static_cast<std::int16_t>(std::clamp(level, kLowestLevel, kHighestLevel));
}
}

namespace {
const CubeRootSteps& cube_root_steps()
{
    static const CubeRootSteps steps = make_cube_root_steps();
    return steps;
}

std::size_t tabled_step(const CubeRootSteps& steps, std::int32_t product)
{
    std::size_t step = steps.at_block[static_cast<std::size_t>(product >> kBlockShift)];
    while (step < steps.first.size() && steps.first[step] <= product)
        ++step;
    return step;
}
}

std::int32_t cube_root_step(std::int32_t product)
{
    if (product <= 0)
        return 0;
    if (product > kTabledProduct)
        return power_step(product);
    return static_cast<std::int32_t>(tabled_step(cube_root_steps(), product));
}

std::int32_t curve_of_product(std::int32_t product)
{
    if (product <= 0 || product > kTabledProduct)
        return bent_step(cube_root_step(product));
    const CubeRootSteps& steps = cube_root_steps();
    return steps.bent[tabled_step(steps, product)];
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

std::int16_t drum_level(Conversion& cv, int slot, int key)
{
    std::int32_t c = curve_of_slot(cv, slot);
    const ConverterState& st = cv.state;
    int set = drum_set_for_program(cv.config, st.track_program);
    std::int32_t t = c + drum_key_row(cv.config, set, key).level_offset + st.main_volume + st.drum_volume
                     + st.send_offset - 2;
    return scaled_level(t);
}
