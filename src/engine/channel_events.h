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
// handles one event; `second` is 0 for the one-data-byte kinds.
template <typename Handler>
inline void run_channel_events(Conversion& cv, int status, Handler handler)
{
    SmfReader& in = cv.reader;
    cv.state.midi_channel = static_cast<std::int16_t>((status & 0x0F) + 1);
    const bool two_data_bytes = midi::data_byte_count(status) == 2;
    int first = read_byte(in);
    for (;;) {
        int second = two_data_bytes ? read_byte(in) : 0;
        handler(cv, status, first, second);
        cv.state.current_time = wrap_add(cv.state.current_time, read_vlq(in));
        int next = read_byte(in);
        if (next == -1)
            return;
        if (next >= 0x80) {
            unread_byte(in);
            return;
        }
        first = next;
    }
}

// Raises slots_in_use to 1, so that slot 0 is written out at the track end.
void open_first_slot(Conversion& cv);
