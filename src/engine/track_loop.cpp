#include "engine/track_loop.h"

#include <optional>
#include <string_view>

#include "base/message_log.h"
#include "base/small_integers.h"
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
    append_messagef("trk %2d [%5ld] ", st.track_number, static_cast<long>(*length));
    st.current_time = read_vlq(cv.reader);
    return true;
}

void start_track(Conversion& cv)
{
    ConverterState& st = cv.state;
    st.slots_in_use = 0;
    st.midi_channel = 0;
    st.track_pan = 64;
    st.track_modulation = 0;
    st.track_bend = 64;
    st.track_program = kNoTrackProgram;
    st.tempo_value = 28;
    st.drum_track = false;
    refresh_drum_channels(st);
    set_sends(st, 0, 0);
    st.parameter_lsb = 0;
    st.parameter_msb = 0;
    cv.slots = SlotTable{};
    cv.pedals = SustainPedals{};
    for (int k = 0; k < kSlotCount; ++k) {
        reset_stream(cv.streams.stream[static_cast<std::size_t>(k)]);
        write_slot_preamble(cv, k);
    }
}

ByteCursor dispatch_channel_event(Conversion& cv, int status, ByteCursor cursor)
{
    switch (status & 0xF0) {
    case midi::kNoteOff:
    case midi::kNoteOn:
        if (is_drum_channel(cv.state, (status & 0x0F) + 1))
            return handle_drum_notes(cv, status, cursor);
        return handle_melodic_notes(cv, status, cursor);
    case midi::kKeyPressure:
    case midi::kChannelPressure:
        return handle_pressure(cv, status, cursor);
    case midi::kControlChange:
        return handle_control_change(cv, status, cursor);
    case midi::kProgramChange:
        return handle_program_change(cv, status, cursor);
    default:
        return handle_pitch_bend(cv, status, cursor);
    }
}

// Converts events until the end-of-track event. The channel events read
// through a cursor; the reader takes the position back for the others.
void run_event_loop(Conversion& cv)
{
    ConverterState& st = cv.state;
    SmfReader& in = cv.reader;
    ByteCursor cursor = cursor_at(in);
    for (;;) {
        int b = cursor_read(in, cursor);
        if (b == -1) {
            append_message("There's no track_end event.\n");
            fatal_exit();
        }
        int status = b;
        if (b < 0x80) {
            if (!midi::can_run(st.last_status)) {
                // Nothing to continue: the byte is consumed and reported.
                append_messagef("abnormal code '%x'\n", static_cast<unsigned>(b));
                continue;
            }
            cursor_unread(in, cursor);
            status = st.last_status;
        }
        if (status <= midi::kLastChannelStatus) {
            cursor = dispatch_channel_event(cv, status, cursor);
        } else if (status == midi::kSysex || status == midi::kSysexContinued) {
            settle_cursor(in, cursor);
            handle_sysex(cv);
            cursor = cursor_at(in);
        } else if (status == midi::kMeta) {
            settle_cursor(in, cursor);
            if (handle_meta_event(cv) == -1)
                return;
            cursor = cursor_at(in);
        } else {
            append_messagef("abnormal code '%x'\n", static_cast<unsigned>(status));
        }
        if (status != midi::kSysex && status != midi::kMeta)
            st.last_status = static_cast<std::int16_t>(status);
    }
}

void write_out_slots(Conversion& cv)
{
    ConverterState& st = cv.state;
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
    std::uint32_t count = 0;
    std::uint32_t entry_bytes = 0;
    for (int k = 0; k < kPcmNumbers; ++k) {
        if (!st.pcm_used[static_cast<std::size_t>(k)])
            continue;
        ++count;
        entry_bytes += pcm_entry_size(configured_pcm_name(cv, k).size());
    }
    if (!pcm_table_fits(count, entry_bytes)) {
        append_message("ERROR! Too many PCM files in RZK file!\n");
        fatal_exit();
    }
    for (int k = 0; k < kPcmNumbers; ++k)
        if (st.pcm_used[static_cast<std::size_t>(k)])
            write_pcm_entry(cv.out, cv.layout, static_cast<std::uint8_t>(k), configured_pcm_name(cv, k));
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
