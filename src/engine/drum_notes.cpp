#include "engine/drum_notes.h"

#include "base/small_integers.h"
#include "base/wrap32.h"
#include "engine/channel_buffers.h"
#include "engine/channel_events.h"
#include "engine/levels.h"
#include "engine/time_base.h"
#include "engine/wait_encoder.h"
#include "output/command_bytes.h"

namespace {
// The configured note of a drum key, in the note range: a byte above 95 would
// be read as a command or as a note of the default length.
std::uint8_t drum_note_byte(const DrumKeyRow& row)
{
    return low_byte(midi::fold_into_notes(row.note));
}

void select_drum_voice(Conversion& cv, int s, int key, const DrumKeyRow& row)
{
    append_bytes(cv, s, {cmd::kVoice, low_byte(row.pcm_number),
                         cmd::kDrumPitch, low_byte(midi::drum_key_pitch(key)), cmd::kKeyMode, 0x00, cmd::kDrumFlag, 0x01,
                         cmd::kEnvelope, low_byte(row.envelope + 15),
                         cmd::kPan, low_byte((row.pan - 64) / 4)});
    mark_pcm_used(cv.state, row.pcm_number);
}

bool key_has_slot_index(int key)
{
    return key >= 1 && key < static_cast<int>(std::tuple_size<decltype(SlotTable::drum_key_slot)>::value);
}

// Key 0 is also the key of every slot that another kind of event opened,
// and a key cut off by the end of the file is -1: those look through the
// slots for the first that has the key.
int find_key_slot(Conversion& cv, int key)
{
    if (key_has_slot_index(key))
        return cv.slots.drum_key_slot[static_cast<std::size_t>(key)] - 1;
    for (int s = 0; s < cv.state.slots_in_use; ++s)
        if (slot_of(cv, s).drum_key == key)
            return s;
    return -1;
}

void repeat_hit_wait(Conversion& cv, int s)
{
    Slot& slot = slot_of(cv, s);
    std::int32_t ticks = to_output_ticks(cv, wrap_sub(cv.state.current_time, slot.last_time), s);
    slot.last_time = cv.state.current_time;
    if (ticks > kDrumHitLength) {
        emit_wait(cv, kDrumHitLength, s);
        append_byte(cv, s, cmd::kRest);
        ticks -= kDrumHitLength;
    }
    emit_wait(cv, ticks, s);
}

int open_drum_slot(Conversion& cv, int key, const DrumKeyRow& row)
{
    // A slot 0 that another kind of event opened, without a drum key, is
    // taken by the first drum key.
    if (cv.state.slots_in_use == 1 && slot_of(cv, 0).drum_key == 0)
        cv.state.slots_in_use = 0;
    int s = open_new_slot(cv);
    slot_of(cv, s).drum_key = static_cast<std::int16_t>(key);
    if (key_has_slot_index(key))
        cv.slots.drum_key_slot[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(s + 1);
    wait_step(cv, s);
    append_bytes(cv, s, {cmd::kDrumMode, 0x02, 0x01});
    slot_of(cv, s).voice = cv.state.track_program;
    select_drum_voice(cv, s, key, row);
    return s;
}
}

void drum_note_event(Conversion& cv, int status, int key, int velocity)
{
    if ((status & 0xF0) == 0x80)
        return;
    const std::int16_t program = latch_track_program(cv);
    if (velocity == 0)
        return;
    const DrumKeyRow& row = drum_key_row(track_drum_set(cv), key);
    int s = find_key_slot(cv, key);
    if (s >= 0)
        repeat_hit_wait(cv, s);
    else
        s = open_drum_slot(cv, key, row);
    Slot& slot = slot_of(cv, s);
    slot.velocity = static_cast<std::int16_t>(velocity);
    std::int16_t level = drum_level(cv, s, row);
    if (level != slot.last_level) {
        slot.last_level = level;
        append_byte(cv, s, cmd::kLevel);
        append_byte(cv, s, low_byte(level));
    }
    if (slot.voice != program) {
        slot.voice = program;
        select_drum_voice(cv, s, key, row);
    }
    append_byte(cv, s, drum_note_byte(row));
    slot.note = 0;
}
