// The wait encoder: writes a wait as the length of the note or rest item that
// the slot's stream ends with, in the shortest of its byte forms.
#pragma once

#include <array>
#include <cstdint>

#include "engine/channel_buffers.h"
#include "engine/conversion.h"
#include "output/command_bytes.h"

// Silent waits beyond this many output ticks use the repeat form; the other
// thresholds of the forms are the format's (fm_limits).
constexpr std::int32_t kRepeatRestLimit = 576;

inline std::uint8_t with_default_length(std::uint8_t item)
{
    return static_cast<std::uint8_t>(item + cmd::kDefaultLengthFlag);
}

// Every wait but the one of the slot's default length.
void emit_other_wait(Conversion& cv, std::int32_t wait, int slot);

inline void emit_wait(Conversion& cv, std::int32_t wait, int slot)
{
    // The commonest wait, the default length again, only flags the open
    // item; done here, it costs no call.
    std::array<std::int32_t, 3>& history = cv.slots.slot[static_cast<std::size_t>(slot)].wait_history;
    if (wait == history[0] && wait > 0 && wait <= fm_limits::kLongestDefaultLength) {
        history[1] = history[2];
        history[2] = wait;
        std::uint8_t& item = last_stream_byte(cv, slot);
        item = with_default_length(item);
        return;
    }
    emit_other_wait(cv, wait, slot);
}
