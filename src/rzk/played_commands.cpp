/*
 * Classifies command bytes for play_channel and map_repeats from a single table, so that both
 * agree on what counts as an event.
 */
#include "rzk/played_commands.h"

#include "output/command_bytes.h"

namespace {
// Fills the kind of entries that are not events. It equals PlayedKind::Level, so a kind means
// something only after the role has been checked.
constexpr PlayedKind kNone = PlayedKind::Level;

// Two bytes may share a kind, as the two detune commands do; a byte should appear once, since the
// search stops at the first match.
const PlayedCommand kPlayed[] = {
    {cmd::kRepeatBegin, CommandRole::Steering, kNone},
    {cmd::kRepeatEnd, CommandRole::Steering, kNone},
    {cmd::kDefaultLength, CommandRole::Steering, kNone},
    {cmd::kTie, CommandRole::Steering, kNone},
    {cmd::kLevel, CommandRole::Event, PlayedKind::Level},
    {cmd::kPan, CommandRole::Event, PlayedKind::Pan},
    {cmd::kTempo, CommandRole::Event, PlayedKind::Tempo},
    {cmd::kTimeSignature, CommandRole::Event, PlayedKind::TimeSignature},
    {cmd::kText, CommandRole::Event, PlayedKind::Text},
    {cmd::kDetune, CommandRole::Event, PlayedKind::Detune},
    {cmd::kDetuneWide, CommandRole::Event, PlayedKind::Detune},
    {cmd::kModulation, CommandRole::Event, PlayedKind::Modulation},
    {cmd::kModulationOff, CommandRole::Event, PlayedKind::Modulation},
    {cmd::kVoice, CommandRole::Event, PlayedKind::Voice},
    {cmd::kEnvelope, CommandRole::Event, PlayedKind::Envelope},
    {cmd::kDrumPitch, CommandRole::Event, PlayedKind::DrumPitch},
    // The drum group and the track byte tell a channel's part, not its time.
    {cmd::kDrumMode, CommandRole::Setup, kNone},
    {cmd::kTrackIndex, CommandRole::Setup, kNone},
    {cmd::kVoiceExtra, CommandRole::Setup, kNone},
    {cmd::kDrumFlag, CommandRole::Setup, kNone},
    {cmd::kReverb, CommandRole::Setup, kNone},
    {cmd::kChorusRow, CommandRole::Setup, kNone},
    {cmd::kChorusBlock, CommandRole::Setup, kNone},
    {cmd::kKeyMode, CommandRole::Setup, kNone},
    {cmd::kChannelMode, CommandRole::Setup, kNone},
    {cmd::kEnd, CommandRole::Setup, kNone},
};
}

const PlayedCommand* find_played_command(std::uint8_t byte)
{
    for (const PlayedCommand& p : kPlayed)
        if (p.byte == byte)
            return &p;
    return nullptr;
}

bool is_played_event(std::uint8_t byte)
{
    // A byte without an entry gives nullptr and so counts as no event.
    const PlayedCommand* p = find_played_command(byte);
    return p && p->role == CommandRole::Event;
}
