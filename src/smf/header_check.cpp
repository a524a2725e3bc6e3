#include "smf/header_check.h"

#include "config/decimal_number.h"
#include "driver/abort_path.h"
#include "driver/console.h"
#include "driver/message_log.h"
#include "engine/channel_buffers.h"
#include "smf/format0_split.h"

namespace {
[[noreturn]] void reject_before_buffers(Conversion& cv, const char* message)
{
    append_message(message);
    abort_channels(cv.streams, 0);
}

std::int32_t read_word(SmfReader& in)
{
    std::int32_t high = read_byte(in);
    std::int32_t low = read_byte(in);
    return high * 256 + low;
}

void convert_format0(Conversion& cv)
{
    console_print("This is FORMAT 0 file.\n");
    append_message("Now converting to FORMAT 1.\n");
    flush_message_log();
    seek_to(cv.reader, 0);
    split_format0(cv.reader);
    append_message("FORMAT 0 -> 1 convert OK.\n");
    flush_message_log();
    seek_to(cv.reader, 10);
}
}

void read_smf_header(Conversion& cv)
{
    SmfReader& in = cv.reader;
    if (!search_chunk(in, "MThd"))
        reject_before_buffers(cv, "Gee... It's not SMF!\n");
    const int expected_length[4] = {0, 0, 0, 6};
    bool length_ok = true;
    for (int expected : expected_length)
        length_ok = (read_byte(in) == expected) && length_ok;
    if (!length_ok)
        reject_before_buffers(cv, "ERROR! abnormal block length\n");
    std::int32_t format = read_word(in);
    if (format == 0) {
        convert_format0(cv);
    } else if (format != 1) {
        append_messagef("ERROR! This format is not supported. (%d)\n", format);
        abort_channels(cv.streams, 0);
    }
    allocate_channel_buffers(cv.streams);
    if (read_byte(in) != 0) {
        append_message("ERROR! too many tracks.\n");
        abort_conversion(cv.streams);
    }
    // The tracks converted are the chunks found, whatever this count says.
    read_byte(in);
    std::int32_t high = read_byte(in);
    std::int32_t low = read_byte(in);
    std::int32_t division = low16_signed(high * 256 + low);
    cv.state.division = division;
    if (division <= 0) {
        append_messagef("ERROR! This time base is not supported. (%d)\n", division);
        abort_conversion(cv.streams);
    }
}
