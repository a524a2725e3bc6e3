/*
 * Checks the song's header and returns its track count and division. A format 0 song is first
 * replaced in the same reader by its format 1 image, so both formats share the code that reads the
 * remaining fields.
 */
#include "smf/header_check.h"

#include "base/console.h"
#include "base/message_log.h"
#include "base/small_integers.h"
#include "smf/format0_split.h"
#include "smf/smf_events.h"

namespace {
[[noreturn]] void reject(const char* message)
{
    append_message(message);
    fatal_exit();
}

std::int32_t read_word(SmfReader& in)
{
    std::int32_t high = read_byte(in);
    std::int32_t low = read_byte(in);
    // At the end of the data both bytes are -1, giving -257, which is neither format 0 nor 1 and
    // so is rejected.
    return high * 256 + low;
}

void convert_format0(SmfReader& in)
{
    console_print("This is FORMAT 0 file.\n");
    append_message("Now converting to FORMAT 1.\n");
    flush_message_log();
    seek_to(in, 0);
    split_format0(in);
    append_message("FORMAT 0 -> 1 convert OK.\n");
    flush_message_log();
    // Offset 10 is just past the image's format word (4 + 4 + 2 bytes), where the caller goes on
    // with the track count.
    seek_to(in, 10);
}
}

SmfHeader read_smf_header(SmfReader& in)
{
    HeaderChunk chunk = find_header_chunk(in);
    if (chunk == HeaderChunk::missing)
        reject("Gee... It's not SMF!\n");
    if (chunk == HeaderChunk::bad_length)
        reject("ERROR! abnormal block length\n");
    std::int32_t format = read_word(in);
    if (format == 0) {
        convert_format0(in);
    } else if (format != 1) {
        append_messagef("ERROR! This format is not supported. (%d)\n", format);
        fatal_exit();
    }
    SmfHeader header;
    header.track_count_high = read_byte(in);
    header.track_count_low = read_byte(in);
    header.division = low16_signed(read_word(in));
    return header;
}
