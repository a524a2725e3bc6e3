// The limits of an .fm file and of the channel buffers its channels are
// made in: what the converter enforces and what the readers check against.
#pragma once

#include <cstdint>

#include "output/file_layout.h"

namespace fm_limits {
constexpr int kChannels = static_cast<int>(fm_layout::kChannelTableEntries);
// A track's notes, drum keys and chords share 47 buffers; the 47th slot a
// track would open is refused, so a track has at most 46 channels.
constexpr int kSlotBuffers = 47;
constexpr int kSlotsPerTrack = kSlotBuffers - 1;
constexpr std::int32_t kBufferBaseSize = 58000;
// Slot 0 has the largest buffer, the chord slots from 20 on the smallest;
// slots of one class share a size. Classes are numbered 0 to kSlotClasses - 1.
constexpr int kSlotClasses = 7;
int slot_class(int slot);
// A stream holds at most its capacity - 2 bytes before its 0xFF 0xFF terminator.
std::int32_t slot_capacity(int slot);
}
