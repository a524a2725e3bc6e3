#include "engine/channel_commands.h"

#include <algorithm>
#include <cmath>

#include "engine/channel_buffers.h"
#include "output/command_bytes.h"

void append_pan_command(Conversion& cv, int slot)
{
    std::int32_t pan = cv.slots.slot[static_cast<std::size_t>(slot)].pan;
    append_byte(cv, slot, cmd::kPan);
    append_byte(cv, slot, static_cast<std::uint8_t>(static_cast<std::uint32_t>((pan - 64) / 8) & 0xFF));
}

void append_modulation_command(Conversion& cv, int slot)
{
    std::int32_t depth = cv.slots.slot[static_cast<std::size_t>(slot)].modulation / 11;
    if (depth == 0) {
        append_byte(cv, slot, cmd::kModulationOff);
        return;
    }
    append_byte(cv, slot, cmd::kModulation);
    append_byte(cv, slot, static_cast<std::uint8_t>(static_cast<std::uint32_t>(depth) & 0xFF));
}

Detune detune_of(std::int32_t bend, std::int32_t bend_range)
{
    double exponent = static_cast<double>((bend - 64) * bend_range) / 768.0 + 12.0;
    double deviation = std::trunc(std::pow(2.0, exponent) - 4096.0);
    if (deviation >= -127.0 && deviation <= 127.0)
        return {false, static_cast<std::uint16_t>(static_cast<std::int32_t>(deviation) & 0xFF)};
    // Bend ranges above 38 semitones take an upward bend past the 16-bit
    // operand (and far past 32 bits for absurd ranges); it stops at the end
    // of the operand's range instead of wrapping into a downward detune.
    double clamped = std::clamp(deviation, -32768.0, 32767.0);
    return {true, static_cast<std::uint16_t>(static_cast<std::int32_t>(clamped) & 0xFFFF)};
}

void append_detune_command(Conversion& cv, int slot)
{
    std::int32_t bend = cv.slots.slot[static_cast<std::size_t>(slot)].bend;
    std::int32_t range = cv.channels.channel[static_cast<std::size_t>(cv.state.midi_channel)].bend_range;
    Detune d = detune_of(bend, range);
    if (!d.wide) {
        append_byte(cv, slot, cmd::kDetune);
        append_byte(cv, slot, static_cast<std::uint8_t>(d.value));
        return;
    }
    append_byte(cv, slot, cmd::kDetuneWide);
    append_u16(cv, slot, d.value);
}
