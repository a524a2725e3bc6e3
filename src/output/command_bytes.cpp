/*
 * Finds a command by its first byte in one constant table, which callers can also walk whole.
 */
#include "output/command_bytes.h"

namespace {
// The rest bytes 0x75 and 0xF5 have no row, so a lookup of them gives nullptr. The 0x7D rows after
// 0xE6 are commands of their own, and the second 0xFF of the terminator is the operand of the
// first.
const CommandInfo kCommands[] = {
    {cmd::kRepeatBegin, 1, "repeat"},
    {cmd::kRepeatEnd, 0, "repeat-end"},
    {cmd::kDefaultLength, 1, "default-length"},
    {cmd::kLevel, 1, "level"},
    {cmd::kPan, 1, "pan"},
    {cmd::kTempo, 2, "tempo"},
    {cmd::kDrumMode, 2, "drum-mode"},
    {cmd::kVoice, 1, "voice"},
    {cmd::kTie, 0, "tie"},
    {cmd::kVoiceExtra, 6, "voice-extra"},
    {cmd::kDetune, 1, "detune"},
    {cmd::kEnvelope, 1, "envelope"},
    {cmd::kDrumFlag, 1, "drum-flag"},
    {cmd::kReverb, 5, "reverb"},
    {cmd::kChorusRow, 10, "chorus-row"},
    {cmd::kDetuneWide, 2, "detune"},
    {cmd::kKeyMode, 1, "key-mode"},
    {cmd::kChannelMode, 1, "channel-mode"},
    {cmd::kModulation, 1, "modulation"},
    {cmd::kModulationOff, 0, "modulation-off"},
    {cmd::kChorusBlock, 3, "chorus"},
    {cmd::kTimeSignature, 4, "time-signature"},
    {cmd::kDrumPitch, 1, "drum-pitch"},
    {cmd::kText, 1, "text"},
    {cmd::kTrackIndex, 1, "track"},
    {cmd::kEnd, 1, "end"},
};
}

const CommandInfo* find_command(std::uint8_t byte)
{
    for (const CommandInfo& info : kCommands)
        if (info.byte == byte)
            return &info;
    return nullptr;
}

const CommandInfo* command_table_begin()
{
    return kCommands;
}

const CommandInfo* command_table_end()
{
    // One past the last row, not a row to read.
    return kCommands + sizeof kCommands / sizeof kCommands[0];
}
