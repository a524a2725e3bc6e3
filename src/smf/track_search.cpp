#include "smf/track_search.h"

#include "config/decimal_number.h"
#include "driver/message_log.h"

int find_next_track(Conversion& cv)
{
    SmfReader& in = cv.reader;
    if (!search_chunk(in, "MTrk"))
        return -1;
    // The chunk length serves only the progress line; its top byte is not shown.
    read_byte(in);
    std::int32_t b2 = read_byte(in);
    std::int32_t b3 = read_byte(in);
    std::int32_t b4 = read_byte(in);
    std::int32_t length = b2 * 65536 + b3 * 256 + b4;
    cv.state.track_number = low16_signed(cv.state.track_number + 1);
    append_messagef("trk %2d [%5ld] ", cv.state.track_number, static_cast<long>(length));
    cv.state.current_time = read_vlq(in);
    return 0;
}
