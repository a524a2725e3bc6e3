/*
 * Turns note events into bytes on the track's slots. An event first has its program latched and
 * its key folded, then either closes a sounding slot or starts a note on a silent one. Starting a
 * note writes the wait since the slot's last event, then whichever settings the slot lacks, and
 * last the note byte. Each slot remembers the settings written to it, so a command goes out only
 * on a change, and a note value of 0 marks the slot as silent.
 */
#include "engine/melodic_notes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/small_integers.h"
#include "engine/channel_buffers.h"
#include "engine/channel_commands.h"
#include "engine/channel_events.h"
#include "engine/levels.h"
#include "engine/sustain_pedal.h"
#include "engine/time_base.h"
#include "output/command_bytes.h"

namespace {
// A note the pedal holds has had its release already.
void release_key(Conversion& cv, std::int32_t key)
{
    // With one key sounding on several slots, each release ends or holds just the first that is
    // not held yet, so a second release reaches the next slot.
    for (int s = 0; s < cv.state.slots_in_use; ++s) {
        if (slot_of(cv, s).note != key || is_held(cv, s))
            continue;
        if (!hold_released_note(cv, s))
            end_note(cv, s);
        return;
    }
}

// The lowest silent slot is taken first, which keeps the number of open slots down; opening one
// too many ends the conversion.
int choose_slot(Conversion& cv)
{
    for (int i = 0; i < cv.state.slots_in_use; ++i)
        if (slot_of(cv, i).note == 0)
            return i;
    return open_new_slot(cv);
}

void select_voice(Conversion& cv, int s)
{
    std::int16_t program = cv.state.track_program;
    slot_of(cv, s).voice = program;
    const ProgramRow& row = program_row(cv.config, program);
    append_byte(cv, s, cmd::kVoice);
    append_byte(cv, s, low_byte(row.pcm_number));
    append_byte(cv, s, cmd::kEnvelope);
    append_byte(cv, s, low_byte(row.envelope + 15));
    if (row.extra_voice_value != 0) {
        append_bytes(cv, s, {cmd::kVoiceExtra, 0x0A, 0x00, 0x01, low_byte(row.extra_voice_parameter),
                             low_byte(row.extra_voice_value), 0x00});
    }
    mark_pcm_used(cv.state, row.pcm_number);
}

// A slot's pan, modulation, bend and voice lie side by side, as the track's
// pan, modulation, bend and program do: the eight bytes of each, read as one
// number, tell in one compare whether a slot has the track's settings.
constexpr std::size_t kSettingsBytes = 4 * sizeof(std::int16_t);
// offsetof is only sure to work on standard-layout types, and the eight-byte compare holds only
// while the four fields stay adjacent and in the same order in both structs.
static_assert(std::is_standard_layout_v<Slot> && std::is_standard_layout_v<ConverterState>);
static_assert(offsetof(Slot, modulation) == offsetof(Slot, pan) + 2 && offsetof(Slot, bend) == offsetof(Slot, pan) + 4 &&
              offsetof(Slot, voice) == offsetof(Slot, pan) + 6);
static_assert(offsetof(ConverterState, track_modulation) == offsetof(ConverterState, track_pan) + 2 &&
              offsetof(ConverterState, track_bend) == offsetof(ConverterState, track_pan) + 4 &&
              offsetof(ConverterState, track_program) == offsetof(ConverterState, track_pan) + 6);

std::uint64_t settings_bytes(const void* object, std::size_t first)
{
    std::uint64_t bytes = 0;
    // Copying avoids reading the 16-bit fields through a pointer of another type, which the
    // language forbids. Only equality matters, so byte order plays no part.
    std::memcpy(&bytes, static_cast<const unsigned char*>(object) + first, kSettingsBytes);
    return bytes;
}

std::uint64_t settings_of(const Slot& slot)
{
    return settings_bytes(&slot, offsetof(Slot, pan));
}

std::uint64_t settings_of(const ConverterState& st)
{
    return settings_bytes(&st, offsetof(ConverterState, track_pan));
}

// The track's pan, modulation, bend and program, where the slot's differ.
void settle_slot(Conversion& cv, int s)
{
    Slot& slot = slot_of(cv, s);
    const ConverterState& st = cv.state;
    if (slot.pan != st.track_pan) {
        slot.pan = st.track_pan;
        append_pan_command(cv, s);
    }
    if (slot.modulation != st.track_modulation) {
        slot.modulation = st.track_modulation;
        append_modulation_command(cv, s);
    }
    if (slot.bend != st.track_bend) {
        slot.bend = st.track_bend;
        append_detune_command(cv, s);
    }
    // Bend is settled before the voice, and select_voice stores the program in the slot itself, so
    // after this the two settings compare equal.
    if (slot.voice != st.track_program)
        select_voice(cv, s);
}

void start_note(Conversion& cv, std::int32_t key, std::int32_t velocity)
{
    int s = choose_slot(cv);
    Slot& slot = slot_of(cv, s);
    const ConverterState& st = cv.state;
    // melodic_level is handed only the slot, so the velocity must be stored before it is called.
    slot.velocity = static_cast<std::int16_t>(velocity);
    // The wait is the length of the item still open on the slot, so it has to come before any byte
    // of the new note.
    wait_step(cv, s);
    std::int16_t level = melodic_level(cv, s);
    if (level != slot.last_level) {
        slot.last_level = level;
        append_byte(cv, s, cmd::kLevel);
        append_byte(cv, s, low_byte(level));
    }
    // A slot's notes mostly follow each other under the same settings.
    if (settings_of(slot) != settings_of(st))
        settle_slot(cv, s);
    slot.note_byte = midi::shifted_note_byte(key, st.track_key_shift);
    append_byte(cv, s, slot.note_byte);
    slot.note = static_cast<std::int16_t>(key);
}
}

void melodic_note_event(Conversion& cv, int status, int key, int velocity)
{
    latch_track_program(cv);
    const std::int32_t folded = midi::fold_shifted_key(key, cv.state.track_key_shift);
    // A note-on with velocity 0 is a release, as MIDI defines it.
    if ((status & 0xF0) == 0x80 || velocity == 0) {
        release_key(cv, folded);
    } else {
        // This runs before start_note so that the slot it silences can be chosen again for the new
        // note.
        end_held_key(cv, folded);
        start_note(cv, folded, velocity);
    }
}
