#include "engine/meta_events.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/message_log.h"
#include "base/wrap32.h"
#include "engine/channel_buffers.h"
#include "engine/channel_events.h"
#include "engine/time_base.h"
#include "output/command_bytes.h"

namespace {
constexpr std::size_t kNameSearchLimit = 511;
constexpr std::int32_t kTitleLimit = 255;
constexpr std::int32_t kTextCommandLimit = 16;

struct FixedLengthMeta {
    int type;
    int length;
    const char* message;
};

const FixedLengthMeta kFixedLengthMetas[] = {
    {0x00, 2, "abnormal code 'FF 00 %X'\n"},
    {0x20, 1, "abnormal code 'FF 20 %X'\n"},
    {0x2F, 0, "abnormal code 'FF 2F %X'\n"},
    {0x51, 3, "abnormal code 'FF 51 %X'\n"},
    {0x54, 5, "abnormal code 'FF 54 %X'\n"},
    {0x58, 4, "abnormal code 'FF 58 %X'\n"},
    {0x59, 2, "abnormal code 'FF 59 %X'\n"},
};

const std::string kDrumKeywords[] = {
    "tr808", "drum", "snare", "hi-hat", "hihat",
    "\x82\x63\x82\x92\x82\x95\x82\x8D",          // full-width "Drum" in Shift-JIS
    "\x82\x84\x82\x92\x82\x95\x82\x8D",          // full-width "drum"
    "\x82\x72\x82\x8E\x82\x81\x82\x92\x82\x85",  // full-width "Snare"
    "\x82\x93\x82\x8E\x82\x81\x82\x92\x82\x85",  // full-width "snare"
};

[[noreturn]] void fail_no_track_end()
{
    append_message("There's no track_end event.\n");
    fatal_exit();
}

// Reads and checks the length byte of a fixed-length meta event.
void check_fixed_length(Conversion& cv, int type)
{
    for (const FixedLengthMeta& meta : kFixedLengthMetas) {
        if (meta.type != type)
            continue;
        int length = read_byte(cv.reader);
        if (length == -1)
            fail_no_track_end();
        if (length != meta.length) {
            append_messagef(meta.message, static_cast<unsigned>(length));
            fatal_exit();
        }
        return;
    }
}

void wait_on_slot0(Conversion& cv)
{
    open_first_slot(cv);
    wait_step(cv, 0);
}

void handle_tempo(Conversion& cv)
{
    std::int32_t t1 = read_byte(cv.reader);
    std::int32_t t2 = read_byte(cv.reader);
    std::int32_t t3 = read_byte(cv.reader);
    std::int32_t tempo = t1 * 65536 + t2 * 256 + t3;
    // A tempo of 0, or one slower than a beat a minute, counts as the nearest
    // tempo that gives a whole number of beats.
    std::int32_t beats_per_minute = 60000000 / std::max(tempo, 1);
    cv.state.tempo_value = 3450 / std::max(beats_per_minute, 1);
    wait_on_slot0(cv);
    std::uint8_t low = static_cast<std::uint8_t>(cv.state.tempo_value & 0xFF);
    std::uint8_t high = static_cast<std::uint8_t>((cv.state.tempo_value >> 8) & 0xFF);
    const Slot& slot0 = cv.slots.slot[0];
    if (slot0.note != 0)
        append_bytes(cv, 0, {cmd::kTie, cmd::kTempo, low, high, slot0.note_byte});
    else
        append_bytes(cv, 0, {cmd::kTempo, low, high, cmd::kRest});
}

void handle_time_signature(Conversion& cv)
{
    int numerator = read_byte(cv.reader);
    int exponent = read_byte(cv.reader);
    read_byte(cv.reader);
    read_byte(cv.reader);
    wait_on_slot0(cv);
    std::uint32_t denominator = 1;
    for (int i = 0; i < exponent; ++i)
        denominator = (denominator * 2) & 0xFFFF;
    append_bytes(cv, 0, {cmd::kTimeSignature, 0x30, 0x00, static_cast<std::uint8_t>(numerator & 0xFF),
                         static_cast<std::uint8_t>(denominator & 0xFF)});
    append_byte(cv, 0, cmd::kRest);
}

void handle_name(Conversion& cv)
{
    std::int32_t length = read_vlq(cv.reader);
    const bool title = cv.state.track_number == 1;
    std::uint32_t resume = output_tell(cv.out);
    if (title) {
        output_seek(cv.out, static_cast<std::uint32_t>(cv.layout.title_pos));
        output_write_byte(cv.out, static_cast<std::uint8_t>(std::min(length, kTitleLimit) & 0xFF));
    } else {
        wait_on_slot0(cv);
        append_byte(cv, 0, cmd::kText);
        append_byte(cv, 0, static_cast<std::uint8_t>(std::min(length, kTextCommandLimit) & 0xFF));
    }
    append_message("\"");
    std::string kept;
    for (std::int32_t i = 0; i < length; ++i) {
        int b = read_byte(cv.reader);
        if (b == -1)
            break;   // the input ends inside the name; the track loop reports it
        if (kept.size() < kNameSearchLimit)
            kept.push_back(static_cast<char>(b));
        const char echoed = static_cast<char>(b);
        if (b != 0)
            append_message(std::string_view(&echoed, 1));
        if (title && i < kTitleLimit)
            output_write_byte(cv.out, static_cast<std::uint8_t>(b));
        else if (!title && i < kTextCommandLimit)
            append_byte(cv, 0, static_cast<std::uint8_t>(b));
    }
    if (names_drum_track(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()))
        cv.state.drum_track = 1;
    append_message("\"");
    if (title)
        output_seek(cv.out, resume);
    else
        append_byte(cv, 0, cmd::kRest);
}
}

bool names_drum_track(const std::uint8_t* name, std::size_t length)
{
    std::string folded;
    for (std::size_t i = 0; i < length && name[i] != 0; ++i) {
        std::uint8_t b = name[i];
        folded.push_back(static_cast<char>(b >= 0x41 && b <= 0x5A ? b + 0x20 : b));
    }
    for (const std::string& keyword : kDrumKeywords)
        if (folded.find(keyword) != std::string::npos)
            return true;
    return false;
}

int handle_meta_event(Conversion& cv)
{
    SmfReader& in = cv.reader;
    int type = read_byte(in);
    if (type == -1)
        fail_no_track_end();
    check_fixed_length(cv, type);
    switch (type) {
    case 0x2F:
        return -1;
    case 0x00:
    case 0x59:
        skip_bytes(in, 2);
        break;
    case 0x20:
        skip_bytes(in, 1);
        break;
    case 0x54:
        skip_bytes(in, 5);
        break;
    case 0x51:
        handle_tempo(cv);
        break;
    case 0x58:
        handle_time_signature(cv);
        break;
    case 0x03:
        handle_name(cv);
        break;
    default:
        skip_bytes(in, read_vlq(in));
        break;
    }
    cv.state.current_time = wrap_add(cv.state.current_time, read_vlq(in));
    return 0;
}
