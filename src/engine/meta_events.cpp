/*
 * Reads one meta event after its status byte and acts on its type. The rule found for the type
 * gives its use and, for some types, a fixed length that is checked before the data is read.
 * Tempo, time signature and the names of later tracks become commands on slot 0, each after a wait
 * that brings the slot to the current time. Every path but the end of the track consumes the
 * event's data and then the delta time behind it, so that the reader stands at the next event.
 */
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

[[noreturn]] void fail_no_track_end()
{
    append_message("There's no track_end event.\n");
    fatal_exit();
}

// Reads and checks the length byte of a fixed-length meta event.
void check_fixed_length(Conversion& cv, const midi::MetaRule& rule)
{
    // read_byte gives -1 at the end of the input, which is told apart here from a wrong length;
    // both end the conversion.
    int length = read_byte(cv.reader);
    if (length == -1)
        fail_no_track_end();
    if (length != rule.fixed_length) {
        append_messagef("abnormal code 'FF %02X %X'\n", static_cast<unsigned>(rule.type), static_cast<unsigned>(length));
        fatal_exit();
    }
}

// The slot is opened first, since a meta event may come before any note, and the wait then closes
// the item open on it.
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
    // Both divisions cut the fraction: a tempo of 500000 gives 120 beats a minute and 3450 / 120 =
    // 28, the value every track starts with.
    cv.state.tempo_value = 3450 / std::max(beats_per_minute, 1);
    wait_on_slot0(cv);
    std::uint8_t low = static_cast<std::uint8_t>(cv.state.tempo_value & 0xFF);
    std::uint8_t high = static_cast<std::uint8_t>((cv.state.tempo_value >> 8) & 0xFF);
    const Slot& slot0 = cv.slots.slot[0];
    // The command splits whatever is sounding: a note goes on after it through the tie and its
    // repeated note byte, silence goes on as a new rest.
    if (slot0.note != 0)
        append_bytes(cv, 0, {cmd::kTie, cmd::kTempo, low, high, slot0.note_byte});
    else
        append_bytes(cv, 0, {cmd::kTempo, low, high, cmd::kRest});
}

void handle_time_signature(Conversion& cv)
{
    int numerator = read_byte(cv.reader);
    int exponent = read_byte(cv.reader);
    // The last two data bytes are not used, but must be read to reach the delta time.
    read_byte(cv.reader);
    read_byte(cv.reader);
    wait_on_slot0(cv);
    std::uint32_t denominator = 1;
    // The file stores the denominator as a power of two: an exponent of 3 gives 8, so 6 and 3
    // stand for 6/8.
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
    // The title lies at a fixed place in the output, so the position is kept here and restored
    // once the name is written.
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
    // The loop runs over the whole name even past the limits on what is kept or written, since the
    // reader must end up behind it.
    for (std::int32_t i = 0; i < length; ++i) {
        int b = read_byte(cv.reader);
        if (b == -1)
            break;   // the input ends inside the name; the track loop reports it
        if (kept.size() < kNameSearchLimit)
            kept.push_back(static_cast<char>(b));
        const char echoed = static_cast<char>(b);
        // Zero bytes are left out of the log only; they still go to the output.
        if (b != 0)
            append_message(std::string_view(&echoed, 1));
        if (title && i < kTitleLimit)
            output_write_byte(cv.out, static_cast<std::uint8_t>(b));
        else if (!title && i < kTextCommandLimit)
            append_byte(cv, 0, static_cast<std::uint8_t>(b));
    }
    // The name is tested once it is complete, for the first track as well, and a match changes
    // which channels count as drums for the events that follow.
    if (midi::names_drum_track(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size())) {
        cv.state.drum_track = true;
        refresh_drum_channels(cv.state);
    }
    append_message("\"");
    if (title)
        output_seek(cv.out, resume);
    else
        append_byte(cv, 0, cmd::kRest);
}
}

int handle_meta_event(Conversion& cv)
{
    SmfReader& in = cv.reader;
    int type = read_byte(in);
    if (type == -1)
        fail_no_track_end();
    const midi::MetaRule* rule = midi::find_meta_rule(type);
    if (midi::has_fixed_length(rule))
        check_fixed_length(cv, *rule);
    // A type without a rule is skipped by the length it states.
    switch (rule ? rule->use : midi::MetaUse::Skipped) {
    case midi::MetaUse::EndOfTrack:
        return -1;
    case midi::MetaUse::Tempo:
        handle_tempo(cv);
        break;
    case midi::MetaUse::TimeSignature:
        handle_time_signature(cv);
        break;
    case midi::MetaUse::TrackName:
        handle_name(cv);
        break;
    case midi::MetaUse::Skipped:
        // check_fixed_length has already consumed the length byte of a fixed-length event; for the
        // others the length is still to be read.
        skip_bytes(in, midi::has_fixed_length(rule) ? rule->fixed_length : read_vlq(in));
        break;
    }
    cv.state.current_time = wrap_add(cv.state.current_time, read_vlq(in));
    return 0;
}
