/*
 * Maps a slot to its size class, and the class to a buffer size.
 */
#include "output/format_limits.h"

namespace fm_limits {
namespace {
struct SlotClass {
    int first_slot;
    std::int32_t multiplier;
    std::int32_t divisor;
};

// Rows must ascend by first slot, as the last match wins.
const SlotClass kClasses[kSlotClasses] = {
    {0, 1, 1}, {1, 6, 7}, {2, 1, 2}, {3, 1, 3}, {6, 1, 6}, {12, 1, 10}, {20, 1, 30},
};
}

int slot_class(int slot)
{
    int found = 0;
    for (int c = 0; c < kSlotClasses; ++c)
        if (slot >= kClasses[c].first_slot)
            found = c;
    return found;
}

std::int32_t slot_capacity(int slot)
{
    // Multiplying before dividing keeps precision: slot 1 gets 348000 / 7 = 49714.
    const SlotClass& c = kClasses[slot_class(slot)];
    return kBufferBaseSize * c.multiplier / c.divisor;
}
}
