#include "engine/track_loop.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "base/message_log.h"
#include "base/small_integers.h"
#include "base/text_format.h"
#include "base/wrap32.h"
#include "engine/channel_buffers.h"
#include "engine/controllers.h"
#include "engine/drum_notes.h"
#include "engine/levels.h"
#include "engine/melodic_notes.h"
#include "engine/meta_events.h"
#include "engine/preamble.h"
#include "engine/sustain_pedal.h"
#include "engine/sysex.h"
#include "smf/header_check.h"
#include "smf/track_search.h"

namespace {
void start_file(Conversion& cv)
{
    ConverterState& st = cv.state;
    st.last_status = 0;
    st.channel_count = 0;
    st.track_number = 0;
    st.rhythm_channels = midi::kNoRhythmChannels;
    refresh_drum_channels(st);
    cv.channels = MidiChannelTable{};
    st.pcm_used.fill(0);
}

void accept_header(Conversion& cv, const SmfHeader& header)
{
    if (header.track_count_high != 0) {
        append_message("ERROR! too many tracks.\n");
        fatal_exit();
    }
    cv.state.division = header.division;
    if (header.division <= 0) {
        append_messagef("ERROR! This time base is not supported. (%d)\n", header.division);
        fatal_exit();
    }
}

// Counts the next track chunk, appends its progress text and reads the first
// delta time; false when no chunk is left.
bool enter_next_track(Conversion& cv)
{
    std::optional<std::int32_t> length = find_next_track(cv.reader);
    if (!length)
        return false;
    ConverterState& st = cv.state;
    st.track_number = low16_signed(st.track_number + 1);
    // The progress line "trk %2d [%5ld] ", written by hand.
    char line[64] = "trk ";
    std::size_t at = 4;
    at += put_padded_decimal(line + at, st.track_number, 2);
    line[at++] = ' ';
    line[at++] = '[';
    at += put_padded_decimal(line + at, *length, 5);
    line[at++] = ']';
    line[at++] = ' ';
    append_message(std::string_view(line, at));
    st.current_time = read_vlq(cv.reader);
    return true;
}

void start_track(Conversion& cv)
{
    ConverterState& st = cv.state;
    // Of the slots, only those the last track opened, and slot 0 that meta
    // events use unopened, have left their first state.
    static_assert(sizeof(SlotTable) == sizeof(SlotTable::slot) + sizeof(SlotTable::drum_key_slot),
                  "every member of the slot table is reset here");
    for (int k = 0; k < std::max<int>(st.slots_in_use, 1); ++k)
        slot_of(cv, k) = Slot{};
    cv.slots.drum_key_slot.fill(0);
    st.slots_in_use = 0;
    st.midi_channel = 0;
    st.track_pan = 64;
    st.track_modulation = 0;
    st.track_bend = 64;
    set_track_program(cv, kNoTrackProgram);
    st.tempo_value = 28;
    st.drum_track = false;
    refresh_drum_channels(st);
    set_sends(st, 0, 0);
    st.parameter_lsb = 0;
    st.parameter_msb = 0;
    cv.pedals = SustainPedals{};
    for (ChannelStream& stream : cv.streams.stream)
        reset_stream(stream);
    write_slot_preamble(cv, 0);
}

void dispatch_channel_event(Conversion& cv, int status, int first, int second)
{
    // Nearly every event is a note: tested first, not through the switch.
    if ((status & 0xF0) <= midi::kNoteOn) {
        if (is_drum_channel(cv.state, cv.state.midi_channel))
            drum_note_event(cv, status, first, second);
        else
            melodic_note_event(cv, status, first, second);
        return;
    }
    switch (status & 0xF0) {
    case midi::kControlChange:
        control_change_event(cv, first, second);
        break;
    case midi::kProgramChange:
        program_change_event(cv, first);
        break;
    case midi::kPitchBend:
        pitch_bend_event(cv, first, second);
        break;
    default:
        break;   // key and channel pressure: read and ignored
    }
}

// A system exclusive, meta or unknown system event; -1 at the end of the
// track. These read through the reader itself.
int system_event(Conversion& cv, int status)
{
    int result = 0;
    if (status == midi::kSysex || status == midi::kSysexContinued)
        handle_sysex(cv);
    else if (status == midi::kMeta)
        result = handle_meta_event(cv);
    else
        append_messagef("abnormal code '%x'\n", static_cast<unsigned>(status));
    if (status != midi::kSysex && status != midi::kMeta)
        cv.state.last_status = static_cast<std::int16_t>(status);
    return result;
}

// A channel event is at most a status byte, two data bytes and a delta time
// of four bytes. Where that many bytes are left in the cursor's span, the
// event's bytes are read without a check of the span's end each.
constexpr std::ptrdiff_t kLongestChannelEvent = 7;

template <bool kChecked>
[[gnu::always_inline]] inline int take_byte(SmfReader& in, ByteCursor& cursor)
{
    if constexpr (kChecked)
        return cursor_read(in, cursor);
    else
        return *cursor.next++;
}

template <bool kChecked>
[[gnu::always_inline]] inline std::int32_t take_vlq(SmfReader& in, ByteCursor& cursor)
{
    if constexpr (kChecked) {
        return cursor_vlq(in, cursor);
    } else {
        std::int32_t b1 = *cursor.next++;
        if (b1 < 0x80)
            return b1;
        std::int32_t b2 = *cursor.next++;
        if (b2 < 0x80)
            return (b1 - 0x80) * 128 + b2;
        std::int32_t b3 = *cursor.next++;
        if (b3 < 0x80)
            return (b1 - 0x80) * 16384 + (b2 - 0x80) * 128 + b3;
        std::int32_t b4 = *cursor.next++;
        return (b1 - 0x80) * 2097152 + (b2 - 0x80) * 16384 + (b3 - 0x80) * 128 + b4;
    }
}

// The bytes of a channel event and the delta time after it.
struct ChannelEventBytes {
    int status = 0;
    int first = 0;
    int second = 0;   // 0 for the one-data-byte kinds
    std::int32_t delta = 0;
};

// Reads the next event as far as a channel event's bytes go: true when it is
// one. A data byte where a status byte belongs continues the last message
// (running status). A system event is left for the reader to read, its
// status in `event.status`; a data byte that nothing continues is consumed
// and reported (status 0).
template <bool kChecked>
[[gnu::always_inline]] inline bool read_channel_event(Conversion& cv, ByteCursor& cursor, ChannelEventBytes& event)
{
    ConverterState& st = cv.state;
    SmfReader& in = cv.reader;
    int status = take_byte<kChecked>(in, cursor);
    if (status == -1) {
        append_message("There's no track_end event.\n");
        fatal_exit();
    }
    bool first_read = false;
    if (status < 0x80) {
        if (!midi::can_run(st.last_status)) {
            append_messagef("abnormal code '%x'\n", static_cast<unsigned>(status));
            event.status = 0;
            return false;
        }
        if (st.last_status <= midi::kLastChannelStatus) {
            event.first = status;
            first_read = true;
        } else if (kChecked) {
            cursor_unread(in, cursor);
        } else {
            --cursor.next;
        }
        status = st.last_status;
    }
    event.status = status;
    if (status > midi::kLastChannelStatus)
        return false;
    if (!first_read)
        event.first = take_byte<kChecked>(in, cursor);
    event.second = midi::data_byte_count(status) == 2 ? take_byte<kChecked>(in, cursor) : 0;
    event.delta = take_vlq<kChecked>(in, cursor);
    return true;
}

// Converts events until the end-of-track event. Channel events are read
// through the cursor, one call of their handler each; the reader takes the
// position back for the others.
void run_event_loop(Conversion& cv)
{
    ConverterState& st = cv.state;
    ByteCursor cursor = cursor_at(cv.reader);
    for (;;) {
        ChannelEventBytes event;
        const bool channel_event = cursor.end - cursor.next >= kLongestChannelEvent
                                       ? read_channel_event<false>(cv, cursor, event)
                                       : read_channel_event<true>(cv, cursor, event);
        if (channel_event) {
            st.last_status = static_cast<std::int16_t>(event.status);
            st.midi_channel = static_cast<std::int16_t>((event.status & 0x0F) + 1);
            dispatch_channel_event(cv, event.status, event.first, event.second);
            st.current_time = wrap_add(st.current_time, event.delta);
        } else if (event.status != 0) {
            settle_cursor(cv.reader, cursor);
            if (system_event(cv, event.status) == -1)
                return;
            cursor = cursor_at(cv.reader);
        }
    }
}

void write_out_slots(Conversion& cv)
{
    ConverterState& st = cv.state;
    // Each channel adds its stream, its terminator and at most a 16-byte
    // alignment gap.
    std::size_t track_bytes = 0;
    for (int k = 0; k < st.slots_in_use; ++k)
        track_bytes += static_cast<std::size_t>(bytes_used(cv.streams.stream[static_cast<std::size_t>(k)])) + 2 +
                       fm_layout::kChannelAlignment;
    output_reserve(cv.out, cv.out.bytes.size() + track_bytes);
    for (int k = 0; k < st.slots_in_use; ++k) {
        std::uint32_t start = next_channel_start(output_tell(cv.out));
        if (start >= fm_layout::kChannelStartLimit) {
            append_message("ERROR! Too large RZK file! (more than 1MB)\n");
            fatal_exit();
        }
        write_channel_entry(cv.out, cv.layout, start);
        output_seek(cv.out, start);
        append_terminator(cv, k);
        append_message(".");
        ++st.channel_count;
        if (st.channel_count > fm_limits::kChannels) {
            append_message("ERROR! Too many channels in RZK file!\n");
            append_message("(more than 128)\n");
            fatal_exit();
        }
        check_slot_budget(cv, k);
        const ChannelStream& s = cv.streams.stream[static_cast<std::size_t>(k)];
        output_write_bytes(cv.out, s.start, static_cast<std::size_t>(bytes_used(s)));
    }
}

std::string_view configured_pcm_name(const Conversion& cv, int pcm_number)
{
    return pcm_entry_name(cv.config.pcm_files.name[static_cast<std::size_t>(pcm_number)]);
}

void write_pcm_table(Conversion& cv)
{
    const ConverterState& st = cv.state;
    // The numbers in use, ascending, found in one pass over the table.
    std::array<std::uint8_t, kPcmNumbers> used{};
    std::uint32_t count = 0;
    std::uint32_t entry_bytes = 0;
    for (int k = 0; k < kPcmNumbers; ++k) {
        if (!st.pcm_used[static_cast<std::size_t>(k)])
            continue;
        used[count++] = static_cast<std::uint8_t>(k);
        entry_bytes += pcm_entry_size(configured_pcm_name(cv, k).size());
    }
    if (!pcm_table_fits(count, entry_bytes)) {
        append_message("ERROR! Too many PCM files in RZK file!\n");
        fatal_exit();
    }
    for (std::uint32_t i = 0; i < count; ++i)
        write_pcm_entry(cv.out, cv.layout, used[i], configured_pcm_name(cv, used[i]));
    write_pcm_count(cv.out, cv.layout, static_cast<std::uint8_t>(count));
}
}

void convert_song(Conversion& cv)
{
    start_file(cv);
    accept_header(cv, read_smf_header(cv.reader));
    // From here on nothing reaches the console but through the log until the
    // conversion is done, so the log may be printed as it fills.
    EarlyPrinting early;
    while (enter_next_track(cv)) {
        start_track(cv);
        run_event_loop(cv);
        end_notes_held_at_track_end(cv);
        write_out_slots(cv);
        append_message("\n");
        flush_message_log();
    }
    write_pcm_table(cv);
    append_messagef("\n%d Channels in FM File\n", cv.state.channel_count);
    flush_message_log();
}
