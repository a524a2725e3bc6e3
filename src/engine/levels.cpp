/*
 * Turns a volume product into its bent level step, by table up to kTabledProduct and by pow above
 * it, and keeps the sum of the two sends ready for the level formulas.
 */
#include "engine/levels.h"

#include <cmath>

namespace {
std::int32_t power_step(std::int32_t product)
{
    return static_cast<std::int32_t>(std::pow(static_cast<double>(product), 0.333));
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
    // Both paths give the bent step; in the table's range it is looked up already bent.
    if (product <= 0 || product > kTabledProduct)
        return level_curve::bent_step(cube_root_step(product));
    return level_curve::kBentSteps[cube_root::tabled_step(product)];
}

void set_sends(ConverterState& st, std::int16_t reverb, std::int16_t chorus)
{
    st.reverb_send = reverb;
    st.chorus_send = chorus;
    // Each quotient is cut on its own: 127 and 127 give 2 + 5 = 7.
    st.send_offset = static_cast<std::int16_t>(reverb / 50 + chorus / 23);
}

std::int16_t drum_level(Conversion& cv, int slot, int key)
{
    latch_track_program(cv);
    return drum_level(cv, slot, drum_key_row(track_drum_set(cv), key));
}
