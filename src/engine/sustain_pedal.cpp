#include "engine/sustain_pedal.h"

#include "engine/channel_buffers.h"
#include "engine/time_base.h"
#include "output/command_bytes.h"

namespace {
void forget_held(SustainPedals& pedals, int index)
{
    for (int i = index + 1; i < pedals.held_count; ++i)
        pedals.held[static_cast<std::size_t>(i - 1)] = pedals.held[static_cast<std::size_t>(i)];
    --pedals.held_count;
}

// Ends the notes held by one channel's pedal, in the order their keys were
// released; the notes of other channels keep their order.
void end_held_notes(Conversion& cv, std::int16_t midi_channel)
{
    SustainPedals& pedals = cv.pedals;
    int kept = 0;
    for (int i = 0; i < pedals.held_count; ++i) {
        const HeldNote note = pedals.held[static_cast<std::size_t>(i)];
        if (note.midi_channel == midi_channel)
            end_note(cv, note.slot);
        else
            pedals.held[static_cast<std::size_t>(kept++)] = note;
    }
    pedals.held_count = static_cast<std::int16_t>(kept);
}
}

void end_note(Conversion& cv, int slot)
{
    wait_step(cv, slot);
    append_byte(cv, slot, cmd::kRest);
    slot_of(cv, slot).note = 0;
}

void set_sustain_pedal(Conversion& cv, int value)
{
    if (!sustain_applied(cv.config))
        return;
    const std::int16_t channel = cv.state.midi_channel;
    bool& down = cv.pedals.down[static_cast<std::size_t>(channel)];
    if (down && value < midi::kPedalDownFrom)
        end_held_notes(cv, channel);
    down = value >= midi::kPedalDownFrom;
}

void end_notes_held_at_track_end(Conversion& cv)
{
    SustainPedals& pedals = cv.pedals;
    for (int i = 0; i < pedals.held_count; ++i)
        end_note(cv, pedals.held[static_cast<std::size_t>(i)].slot);
    pedals.held_count = 0;
}

bool is_held(const Conversion& cv, int slot)
{
    const SustainPedals& pedals = cv.pedals;
    for (int i = 0; i < pedals.held_count; ++i)
        if (pedals.held[static_cast<std::size_t>(i)].slot == slot)
            return true;
    return false;
}

bool hold_released_note(Conversion& cv, int slot)
{
    SustainPedals& pedals = cv.pedals;
    const std::int16_t channel = cv.state.midi_channel;
    // A slot whose folded key is 0 counts as silent: there is nothing to hold.
    if (!pedals.down[static_cast<std::size_t>(channel)] || slot_of(cv, slot).note == 0)
        return false;
    // Each held note has a slot of its own, sounding, so the table has room.
    pedals.held[static_cast<std::size_t>(pedals.held_count++)] = {static_cast<std::int16_t>(slot), channel};
    return true;
}

void end_held_key(Conversion& cv, std::int32_t key)
{
    // Of several held notes of the key, the one on the lowest slot ends, as
    // a release ends the first slot that sounds its key.
    SustainPedals& pedals = cv.pedals;
    if (pedals.held_count == 0)
        return;   // as at nearly every note: no search set up
    int found = -1;
    for (int i = 0; i < pedals.held_count; ++i) {
        const HeldNote note = pedals.held[static_cast<std::size_t>(i)];
        if (note.midi_channel == cv.state.midi_channel && slot_of(cv, note.slot).note == key &&
            (found < 0 || note.slot < pedals.held[static_cast<std::size_t>(found)].slot))
            found = i;
    }
    if (found < 0)
        return;
    end_note(cv, pedals.held[static_cast<std::size_t>(found)].slot);
    forget_held(pedals, found);
}
