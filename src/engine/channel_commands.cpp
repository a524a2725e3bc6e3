/*
 * Encodes a slot's pan, modulation and pitch bend as command bytes at the end of its stream. Each
 * append function reads the current value from the conversion's state and writes a command byte,
 * followed by an operand where the command has one. Detunes go through a memo in the conversion,
 * so a product of bend and range still held there skips the power calculation.
 */
#include "engine/channel_commands.h"

#include <algorithm>
#include <cmath>

#include "engine/channel_buffers.h"
#include "output/command_bytes.h"

void append_pan_command(Conversion& cv, int slot)
{
    std::int32_t pan = cv.slots.slot[static_cast<std::size_t>(slot)].pan;
    append_byte(cv, slot, cmd::kPan);
    // The division truncates toward zero: 57 to 71 all give 0, while 0 gives -8, stored as 0xF8,
    // and 127 gives 7.
    append_byte(cv, slot, static_cast<std::uint8_t>(static_cast<std::uint32_t>((pan - 64) / 8) & 0xFF));
}

void append_modulation_command(Conversion& cv, int slot)
{
    // Depths below 11 become 0 and switch modulation off; 127 gives 11.
    std::int32_t depth = cv.slots.slot[static_cast<std::size_t>(slot)].modulation / 11;
    if (depth == 0) {
        append_byte(cv, slot, cmd::kModulationOff);
        return;
    }
    append_byte(cv, slot, cmd::kModulation);
    append_byte(cv, slot, static_cast<std::uint8_t>(static_cast<std::uint32_t>(depth) & 0xFF));
}

namespace {
// The detune depends on the bend and its range through their product only.
Detune detune_by_pow(std::int32_t steps)
{
    // No bend gives 2^12 - 4096 = 0. Bend 127 with range 2 gives 126 steps and a deviation of 493,
    // which needs the wide form; 768 steps double the ratio and give 4096.
    double exponent = static_cast<double>(steps) / 768.0 + 12.0;
    double deviation = std::trunc(std::pow(2.0, exponent) - 4096.0);
    if (deviation >= -127.0 && deviation <= 127.0)
        return {false, static_cast<std::uint16_t>(static_cast<std::int32_t>(deviation) & 0xFF)};
    // Bend ranges above 38 semitones take an upward bend past the 16-bit
    // operand (and far past 32 bits for absurd ranges); it stops at the end
    // of the operand's range instead of wrapping into a downward detune.
    double clamped = std::clamp(deviation, -32768.0, 32767.0);
    return {true, static_cast<std::uint16_t>(static_cast<std::int32_t>(clamped) & 0xFFFF)};
}
}

Detune detune_of(std::int32_t bend, std::int32_t bend_range)
{
    return detune_by_pow((bend - 64) * bend_range);
}

Detune remembered_detune(DetuneMemo& memo, std::int32_t bend, std::int32_t bend_range)
{
    const std::int32_t steps = (bend - 64) * bend_range;
    // The unsigned cast keeps the index in range for downward bends, whose steps are negative.
    // Products that share an entry replace one another.
    const std::size_t k = static_cast<std::uint32_t>(steps) % kDetuneMemoSize;
    // Form 0 marks an unfilled entry; the steps alone could not, as 0 is the product of a centred
    // bend.
    if (memo.form[k] == 0 || memo.steps[k] != steps) {
        const Detune d = detune_by_pow(steps);
        memo.steps[k] = steps;
        memo.value[k] = d.value;
        memo.form[k] = d.wide ? 2 : 1;
    }
    return {memo.form[k] == 2, memo.value[k]};
}

void append_detune_command(Conversion& cv, int slot)
{
    std::int32_t bend = cv.slots.slot[static_cast<std::size_t>(slot)].bend;
    // The range belongs to the current MIDI channel, not the slot, so midi_channel must be set to
    // the slot's channel before this call.
    std::int32_t range = cv.channels.channel[static_cast<std::size_t>(cv.state.midi_channel)].bend_range;
    Detune d = remembered_detune(cv.detunes, bend, range);
    if (!d.wide) {
        append_byte(cv, slot, cmd::kDetune);
        append_byte(cv, slot, static_cast<std::uint8_t>(d.value));
        return;
    }
    append_byte(cv, slot, cmd::kDetuneWide);
    append_u16(cv, slot, d.value);
}
