// The contract every channel-event handler follows: it sets midi_channel,
// reads its data bytes and the delta time that follows, and repeats while
// the next byte is a data byte (running status). A status byte is given back
// to the track loop, unless the handler takes it as the track loop would;
// at the end of the input the handler simply returns. The track loop sets
// last_status before it calls a handler.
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
//
// A status byte for which `goes_on(cv, status)` holds is taken here too, as
// the track loop would take it (last_status follows it): the events of one
// kind mostly come in runs of several status bytes (a note-on, its note-off),
// and each would else cost a return to the track loop and a new dispatch.
template <typename GoesOn, typename Handler>
[[gnu::always_inline]] inline ByteCursor run_channel_events(Conversion& cv, int status, ByteCursor cursor, GoesOn goes_on,
                                                            Handler handler)
{
    SmfReader& in = cv.reader;
    for (;;) {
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
            if (next < 0x80) {
                first = next;
                continue;
            }
            if (!goes_on(cv, next)) {
                cursor_unread(in, cursor);
                return cursor;
            }
            status = next;
            cv.state.last_status = static_cast<std::int16_t>(status);
            break;
        }
    }
}

// The events of one status byte and its running status.
template <typename Handler>
[[gnu::always_inline]] inline ByteCursor run_channel_events(Conversion& cv, int status, ByteCursor cursor, Handler handler)
{
    return run_channel_events(cv, status, cursor, [](const Conversion&, int) { return false; }, handler);
}

// Raises slots_in_use to 1, so that slot 0 is written out at the track end.
void open_first_slot(Conversion& cv);
