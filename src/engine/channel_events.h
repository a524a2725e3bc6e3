// The contract every channel-event handler follows: it sets midi_channel,
// reads its data bytes and the delta time that follows, and repeats while
// the next byte is a data byte (running status). A status byte is given back
// to the track loop; at the end of the input the handler simply returns.
#pragma once

#include <cstdint>

#include "base/wrap32.h"
#include "engine/conversion.h"
#include "smf/smf_events.h"

// The loop is inline and takes the handler as a type, so that each kind's
// handler is compiled into its own loop instead of being called through a
// pointer for every event of a run. `handler(cv, status, first, second)`
// handles one event; `second` is 0 for the one-data-byte kinds. The loop
// reads through the track loop's cursor and gives it back where it stopped.
template <typename Handler>
[[gnu::always_inline]] inline ByteCursor run_channel_events(Conversion& cv, int status, ByteCursor cursor, Handler handler)
{
    SmfReader& in = cv.reader;
    cv.state.midi_channel = static_cast<std::int16_t>((status & 0x0F) + 1);
    const bool two_data_bytes = midi::data_byte_count(status) == 2;
    int first = cursor_read(in, cursor);
    for (;;) {
        int second = two_data_bytes ? cursor_read(in, cursor) : 0;
        handler(cv, status, first, second);
        cv.state.current_time = wrap_add(cv.state.current_time, cursor_vlq(in, cursor));
        int next = cursor_read(in, cursor);
        if (next == -1)
            return cursor;
        if (next >= 0x80) {
            cursor_unread(in, cursor);
            return cursor;
        }
        first = next;
    }
}

// Raises slots_in_use to 1, so that slot 0 is written out at the track end.
void open_first_slot(Conversion& cv);
