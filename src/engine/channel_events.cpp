#include "engine/channel_events.h"

#include "base/wrap32.h"

void run_channel_events(Conversion& cv, int status, ChannelEventHandler handler)
{
    SmfReader& in = cv.reader;
    cv.state.midi_channel = static_cast<std::int16_t>((status & 0x0F) + 1);
    int first = read_byte(in);
    for (;;) {
        int second = midi::data_byte_count(status) == 2 ? read_byte(in) : 0;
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

void open_first_slot(Conversion& cv)
{
    if (cv.state.slots_in_use == 0)
        cv.state.slots_in_use = 1;
}
