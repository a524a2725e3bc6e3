// The level's cube-root step and its bent curve value come from tables made
// offline, the detune from a memo of a conversion's own; all must give
// exactly what pow gives, for every value a song can lead to.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/channel_commands.h"
#include "engine/levels.h"

namespace {
std::int32_t step_by_pow(std::int32_t product)
{
    return static_cast<std::int32_t>(std::pow(static_cast<double>(product), 0.333));
}

// The quadratic bend of a step into the curve value.
std::int32_t bent(std::int32_t f)
{
    return (-(f * f)) / 202 + (f * 821) / 504;
}

Detune detune_by_pow(std::int32_t bend, std::int32_t range)
{
    double deviation = std::trunc(std::pow(2.0, static_cast<double>((bend - 64) * range) / 768.0 + 12.0) - 4096.0);
    if (deviation >= -127.0 && deviation <= 127.0)
        return {false, static_cast<std::uint16_t>(static_cast<std::int32_t>(deviation) & 0xFF)};
    double clamped = std::clamp(deviation, -32768.0, 32767.0);
    return {true, static_cast<std::uint16_t>(static_cast<std::int32_t>(clamped) & 0xFFFF)};
}

TEST(PowerTables, CubeRootStepAndCurveEqualPowForEveryProduct)
{
    std::int32_t mismatches = 0;
    std::int32_t first_mismatch = 0;
    for (std::int32_t product = 1; product <= kTabledProduct; ++product) {
        const std::int32_t step = step_by_pow(product);
        const bool equal = cube_root_step(product) == step && curve_of_product(product) == bent(step);
        if (!equal && mismatches++ == 0)
            first_mismatch = product;
    }
    EXPECT_EQ(mismatches, 0) << "first at product " << first_mismatch;
    // Past the table, and at or below 0.
    for (std::int32_t product : {kTabledProduct + 1, 40000000, 2147483647}) {
        EXPECT_EQ(cube_root_step(product), step_by_pow(product)) << product;
        EXPECT_EQ(curve_of_product(product), bent(step_by_pow(product))) << product;
    }
    for (std::int32_t product : {0, -1, -127, -2147483647}) {
        EXPECT_EQ(cube_root_step(product), 0) << product;
        EXPECT_EQ(curve_of_product(product), 0) << product;
    }
}

TEST(PowerTables, RememberedDetuneEqualsPowForEveryBendAndRange)
{
    int mismatches = 0;
    DetuneMemo memo;
    // Every memo entry is taken over many times, and every value asked twice.
    for (std::int32_t range = -1; range <= 300; ++range) {
        for (std::int32_t bend = -1; bend <= 255; ++bend) {
            remembered_detune(memo, bend, range);
            const Detune table = remembered_detune(memo, bend, range);
            const Detune direct = detune_by_pow(bend, range);
            EXPECT_EQ(detune_of(bend, range).value, direct.value);
            if (table.wide != direct.wide || table.value != direct.value) {
                ADD_FAILURE() << "bend " << bend << " range " << range;
                if (++mismatches > 10)
                    return;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
}
