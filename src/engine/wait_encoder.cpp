#include "engine/wait_encoder.h"

#include "base/small_integers.h"
#include "base/wrap32.h"
#include "engine/channel_buffers.h"
#include "output/command_bytes.h"

// Most waits take one length byte or flag the open item; the forms that take
// more bytes are kept out of line, so that the common ones cost no saved
// registers.
namespace {
// The third equal short wait in a row becomes the new default length.
[[gnu::noinline]] void set_default_length(Conversion& cv, std::int32_t wait, int slot)
{
    slot_of(cv, slot).wait_history[0] = wait;
    std::uint8_t item = last_stream_byte(cv, slot);
    drop_last_stream_byte(cv, slot);
    append_byte(cv, slot, cmd::kDefaultLength);
    append_byte(cv, slot, low_byte(wait));
    append_byte(cv, slot, with_default_length(item));
}

void append_repeated_rests(Conversion& cv, int slot, std::int32_t count)
{
    append_bytes(cv, slot, {cmd::kRepeatBegin, low_byte(count), cmd::kRest, low_byte(fm_limits::kLongestLength),
                            cmd::kRepeatEnd});
}

[[gnu::noinline]] void write_long_rest(Conversion& cv, std::int32_t wait, int slot)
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

// A wait longer than one length byte: full pieces tied on (or rests), then
// the remainder.
[[gnu::noinline]] void write_length_pieces(Conversion& cv, std::int32_t wait, int slot)
{
    const Slot& s = slot_of(cv, slot);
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
        std::array<std::int32_t, 3>& history = slot_of(cv, slot).wait_history;
        if (history[0] != wait && history[1] == wait && history[2] == wait) {
            set_default_length(cv, wait, slot);
            return;
        }
        history[1] = history[2];
        history[2] = wait;
        if (history[0] == wait) {
            std::uint8_t& item = last_stream_byte(cv, slot);
            item = with_default_length(item);
            return;
        }
        append_byte(cv, slot, low_byte(wait));
        return;
    }
    if (wait <= fm_limits::kLongestLength) {
        append_byte(cv, slot, low_byte(wait));
        return;
    }
    if (wait > kRepeatRestLimit && slot_of(cv, slot).note == 0) {
        write_long_rest(cv, wait, slot);
        return;
    }
    write_length_pieces(cv, wait, slot);
}
