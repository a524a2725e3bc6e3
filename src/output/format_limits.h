// The limits of an .fm file and of the channel buffers its channels are
// made in: what the converter enforces and what the readers check against.
#pragma once

#include <cstdint>

#include "output/file_layout.h"

namespace fm_limits {
// Every length and wait of a stream is in output ticks, 48 to a quarter note.
constexpr std::int32_t kTicksPerQuarter = 48;
// The driver starts every channel with this default length; only a 0x6A
// command changes it.
constexpr std::int32_t kInitialDefaultLength = 24;
// The longest length one length byte gives; longer waits take several items.
constexpr std::int32_t kLongestLength = 192;
// The longest default length the converter sets: waits up to this use the
// default-length forms.
constexpr std::int32_t kLongestDefaultLength = 96;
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
