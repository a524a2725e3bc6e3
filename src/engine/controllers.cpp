/*
 * Turns controller, program and pitch-bend events into new state and, where notes sound, into
 * commands on the slot streams. A value is stored in the slot before its command is appended,
 * since the command is built from what the slot holds. Volume and expression reach every slot in
 * use; pan, modulation and bend reach the track's settings and the sounding slots only. A program
 * change just updates state.
 */
#include "engine/controllers.h"

#include "engine/channel_buffers.h"
#include "engine/channel_commands.h"
#include "engine/channel_events.h"
#include "engine/levels.h"
#include "engine/sustain_pedal.h"
#include "engine/time_base.h"
#include "output/command_bytes.h"

namespace {
using ParameterCommand = void (*)(Conversion& cv, int slot);

// Re-sends a parameter on a sounding slot: the wait to now, a tie, the
// command, and the note byte again.
void refresh_slot(Conversion& cv, int s, ParameterCommand command)
{
    // The wait has to come first: it covers the time up to this event, so the old value holds
    // until now.
    wait_step(cv, s);
    append_byte(cv, s, cmd::kTie);
    command(cv, s);
    append_byte(cv, s, slot_of(cv, s).note_byte);
}

void append_level_command(Conversion& cv, int s)
{
    Slot& slot = slot_of(cv, s);
    // Recording the level lets a later drum hit leave out its level command when the level is the
    // same.
    slot.last_level = is_drum_channel(cv.state, cv.state.midi_channel) ? drum_level(cv, s, 0) : melodic_level(cv, s);
    append_byte(cv, s, cmd::kLevel);
    append_byte(cv, s, static_cast<std::uint8_t>(static_cast<std::uint16_t>(slot.last_level) & 0xFF));
}

void refresh_sounding_slots(Conversion& cv, ParameterCommand command)
{
    // A drum hit leaves its slot's note at 0, so drum slots are passed over here.
    for (int s = 0; s < cv.state.slots_in_use; ++s)
        if (slot_of(cv, s).note != 0)
            refresh_slot(cv, s, command);
}

void set_level_field(Conversion& cv, std::int16_t Slot::*field, int value)
{
    open_first_slot(cv);
    for (int s = 0; s < cv.state.slots_in_use; ++s)
        slot_of(cv, s).*field = static_cast<std::int16_t>(value);
    refresh_sounding_slots(cv, append_level_command);
}

void set_sounding_field(Conversion& cv, std::int16_t Slot::*field, int value, ParameterCommand command)
{
    for (int s = 0; s < cv.state.slots_in_use; ++s) {
        // A silent slot keeps its old value; the next note finds the difference when it compares
        // the slot with the track's settings.
        if (slot_of(cv, s).note == 0)
            continue;
        slot_of(cv, s).*field = static_cast<std::int16_t>(value);
        refresh_slot(cv, s, command);
    }
}
}

void control_change_event(Conversion& cv, int controller, int value)
{
    ConverterState& st = cv.state;
    MidiChannel& channel = cv.channels.channel[static_cast<std::size_t>(st.midi_channel)];
    const std::int16_t v = static_cast<std::int16_t>(value);
    switch (midi::controller_use(controller)) {
    case midi::ControllerUse::Volume:
        // Kept for the channel as well: a slot still at kVolumeNotSet takes its volume from here.
        channel.volume = v;
        set_level_field(cv, &Slot::volume, value);
        break;
    case midi::ControllerUse::Expression:
        set_level_field(cv, &Slot::expression, value);
        break;
    case midi::ControllerUse::Pan:
        open_first_slot(cv);
        st.track_pan = v;
        set_sounding_field(cv, &Slot::pan, value, append_pan_command);
        break;
    case midi::ControllerUse::Modulation:
        open_first_slot(cv);
        st.track_modulation = v;
        set_sounding_field(cv, &Slot::modulation, value, append_modulation_command);
        break;
    case midi::ControllerUse::SustainPedal:
        set_sustain_pedal(cv, value);
        break;
    case midi::ControllerUse::ReverbSend:
        set_sends(st, v, st.chorus_send);
        break;
    case midi::ControllerUse::ChorusSend:
        set_sends(st, st.reverb_send, v);
        break;
    case midi::ControllerUse::DataEntry:
        // Data entry sets the bend range only while the pitch-bend sensitivity
        // (parameter 0 0) or no parameter is selected.
        if (st.parameter_lsb == 0 && st.parameter_msb == 0)
            channel.bend_range = v;
        break;
    case midi::ControllerUse::ParameterLsb:
        st.parameter_lsb = v;
        break;
    case midi::ControllerUse::ParameterMsb:
        st.parameter_msb = v;
        break;
    case midi::ControllerUse::Ignored:
        break;
    }
}

void program_change_event(Conversion& cv, int program)
{
    // The channel keeps the program too, so a later track without a program change of its own can
    // latch it.
    cv.channels.channel[static_cast<std::size_t>(cv.state.midi_channel)].program = static_cast<std::int16_t>(program);
    open_first_slot(cv);
    set_track_program(cv, static_cast<std::int16_t>(program));
}

void pitch_bend_event(Conversion& cv, int, int most_significant)
{
    open_first_slot(cv);
    // The low data byte is dropped: bends of 8192 and 8319 both store 64, the centre.
    cv.state.track_bend = static_cast<std::int16_t>(most_significant);
    set_sounding_field(cv, &Slot::bend, most_significant, append_detune_command);
}
