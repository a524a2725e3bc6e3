#include "engine/channel_events.h"

#include "engine/wrap32.h"

int data_byte_count(int status)
{
    int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

void run_channel_events(Conversion& cv, int status, ChannelEventHandler handler)
{
    SmfReader& in = cv.reader;
    cv.state.midi_channel = static_cast<std::int16_t>((status & 0x0F) + 1);
    int first = read_byte(in);
    for (;;) {
        int second = data_byte_count(status) == 2 ? read_byte(in) : 0;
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
