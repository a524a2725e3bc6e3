#include "engine/wait_encoder.h"

#include "base/small_integers.h"
#include "base/wrap32.h"
#include "engine/channel_buffers.h"
#include "output/command_bytes.h"

namespace {
// Returns true when the wait was written in a default-length form.
bool write_short_wait(Conversion& cv, std::int32_t wait, int slot)
{
    std::array<std::int32_t, 3>& history = cv.slots.slot[static_cast<std::size_t>(slot)].wait_history;
    std::int32_t& default_length = history[0];
    if (default_length != wait && history[1] == wait && history[2] == wait) {
        // The third equal short wait in a row becomes the new default length.
        default_length = wait;
        std::uint8_t item = last_stream_byte(cv, slot);
        drop_last_stream_byte(cv, slot);
        append_byte(cv, slot, cmd::kDefaultLength);
        append_byte(cv, slot, low_byte(wait));
        append_byte(cv, slot, with_default_length(item));
        return true;
    }
    history[1] = history[2];
    history[2] = wait;
    if (default_length == wait) {
        std::uint8_t& item = last_stream_byte(cv, slot);
        item = with_default_length(item);
        return true;
    }
    return false;
}

void append_repeated_rests(Conversion& cv, int slot, std::int32_t count)
{
    append_bytes(cv, slot, {cmd::kRepeatBegin, low_byte(count), cmd::kRest, low_byte(fm_limits::kLongestLength),
                            cmd::kRepeatEnd});
}

void write_long_rest(Conversion& cv, std::int32_t wait, int slot)
{
    append_byte(cv, slot, low_byte(fm_limits::kLongestLength));
    wait -= fm_limits::kLongestLength;
    std::int32_t pieces = wait / fm_limits::kLongestLength;
    while (pieces > 255) {
        append_repeated_rests(cv, slot, 255);
        pieces -= 255;
        wait -= 255 * fm_limits::kLongestLength;
    }
    if (pieces > 0) {
        append_repeated_rests(cv, slot, pieces);
        wait -= pieces * fm_limits::kLongestLength;
    }
    if (wait == 0)
        return;
    append_byte(cv, slot, cmd::kRest);
    append_byte(cv, slot, low_byte(wait));
}

void write_length_pieces(Conversion& cv, std::int32_t wait, int slot)
{
    const Slot& s = cv.slots.slot[static_cast<std::size_t>(slot)];
    while (wait > fm_limits::kLongestLength) {
        wait -= fm_limits::kLongestLength;
        append_byte(cv, slot, low_byte(fm_limits::kLongestLength));
        if (s.note != 0) {
            append_byte(cv, slot, cmd::kTie);
            append_byte(cv, slot, s.note_byte);
        } else {
            append_byte(cv, slot, cmd::kRest);
        }
    }
    append_byte(cv, slot, low_byte(wait));
}
}

void emit_other_wait(Conversion& cv, std::int32_t wait, int slot)
{
    if (wait == 0) {
        drop_last_stream_byte(cv, slot);
        return;
    }
    if (wait <= fm_limits::kLongestDefaultLength) {
        if (!write_short_wait(cv, wait, slot))
            write_length_pieces(cv, wait, slot);
        return;
    }
    if (wait > kRepeatRestLimit && cv.slots.slot[static_cast<std::size_t>(slot)].note == 0) {
        write_long_rest(cv, wait, slot);
        return;
    }
    write_length_pieces(cv, wait, slot);
}
