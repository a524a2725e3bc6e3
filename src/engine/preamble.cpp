/*
 * Writes the commands each slot's stream begins with and opens further slots as notes need them.
 * The first slot of the first track also gets the reverb and chorus settings, ahead of the common
 * part. Slots open in ascending order, and slots_in_use is both their count and the number of the
 * next one.
 */
#include "engine/preamble.h"

#include <algorithm>

#include "base/message_log.h"
#include "base/small_integers.h"
#include "engine/channel_buffers.h"
#include "output/command_bytes.h"

namespace {
struct ChorusRow {
    std::int16_t level_offset;
    std::int16_t p1;
    std::int16_t p2;   // written as 16 bits
    std::int16_t p3;
    std::int16_t p4;
    std::int16_t p5;
};

// A block has at most 6 rows: the second chorus value is at most 12.
const ChorusRow kChorusRows[] = {
    {0, 0, 10, 2, 144, 1}, {10, 0, 25, 2, 98, 1}, {15, 0, 35, 4, 106, 1},
    {18, 0, 30, 4, 128, 1}, {30, 0, 15, 3, 110, 1}, {39, 0, 29, 2, 90, 1},
};
constexpr int kChorusRowCount = sizeof kChorusRows / sizeof kChorusRows[0];

void write_chorus_block(Conversion& cv, int rows)
{
    append_bytes(cv, 0, {cmd::kChorusBlock, 0x00, 0x00, 0xFF});
    for (int m = 0; m < rows && m < kChorusRowCount; ++m) {
        const ChorusRow& row = kChorusRows[m];
        // Later rows are quieter and stop at 0: a chorus level of 20 gives 20, 10, 5, 2, 0 and 0.
        std::int32_t level = std::max<std::int32_t>(cv.state.chorus_level - row.level_offset, 0);
        append_bytes(cv, 0, {cmd::kChorusRow, 0x00, low_byte(m), low_byte(level), low_byte(row.p1)});
        append_u16(cv, 0, static_cast<std::uint16_t>(row.p2));
        // The last byte is 1 for the first row and 2 for the second, but 0 for later rows and for
        // a block of one row.
        append_bytes(cv, 0, {low_byte(row.p3), low_byte(row.p4), low_byte(row.p5),
                             low_byte(rows >= 2 && m <= 1 ? m % 2 + 1 : 0)});
    }
}
}

void write_slot_preamble(Conversion& cv, int slot)
{
    const ConverterState& st = cv.state;
    if (slot == 0 && st.track_number == 1) {
        if (st.reverb > 0) {
            append_bytes(cv, 0, {cmd::kReverb, low_byte(st.reverb), 0x8C, 0xFA, 0x00, 0x00});
        }
        if (st.chorus_level > 0) {
            write_chorus_block(cv, st.chorus_rows[0]);
            write_chorus_block(cv, st.chorus_rows[1]);
        }
    }
    // Tracks 1 and 2 both carry 0.
    std::int32_t track_index = st.track_number == 1 ? 0 : st.track_number - 2;
    append_bytes(cv, slot, {cmd::kTrackIndex, low_byte(track_index), cmd::kKeyMode, 0x01,
                            cmd::kChannelMode, 0x0A, cmd::kRest});
}

int open_new_slot(Conversion& cv)
{
    int s = cv.state.slots_in_use;
    cv.state.slots_in_use = static_cast<std::int16_t>(s + 1);
    // The count is checked before anything is written, so no stream beyond the track's last slot
    // is touched.
    if (cv.state.slots_in_use > fm_limits::kSlotsPerTrack) {
        append_message("Too many chord! Memory over.\n");
        fatal_exit();
    }
    // Slot 0 has had its preamble since the track's start.
    if (s > 0)
        write_slot_preamble(cv, s);
    return s;
}
