// The converter's rules for the events of a Standard MIDI File, in one place:
// the kinds of event and their data bytes, what the converter does with each
// controller and each meta event, the messages that make rhythm parts, which
// parts are drum parts, and how keys fold into the driver's note range. The
// converter converts by them, the comparison reads a song by them, and
// rzkdump names what they name: a rule changed here changes all three.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace midi {
// Channel messages, by the high nibble of their status byte.
constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kKeyPressure = 0xA0;
constexpr int kControlChange = 0xB0;
constexpr int kProgramChange = 0xC0;
constexpr int kChannelPressure = 0xD0;
constexpr int kPitchBend = 0xE0;
constexpr int kLastChannelStatus = 0xEF;
constexpr int kSysex = 0xF0;
constexpr int kSysexContinued = 0xF7;
constexpr int kMeta = 0xFF;

// The data bytes of a channel message: one for program change and channel
// pressure, two for the others.
inline int data_byte_count(int status)
{
    const int kind = status & 0xF0;
    return kind == kProgramChange || kind == kChannelPressure ? 1 : 2;
}

// A status that a data byte continues under running status: any channel
// message, and the continued system exclusive message.
inline bool can_run(int status)
{
    return (status >= kNoteOff && status <= kLastChannelStatus) || status == kSysexContinued;
}

// What the converter does with a controller.
enum class ControllerUse : std::uint8_t {
    Ignored,        // read and passed over
    Volume,         // the level of the channel's parts
    Expression,     // the level too, by its own factor
    Pan,
    Modulation,
    SustainPedal,   // applied when the configuration asks for it, else ignored
    ReverbSend,     // kept for the part; writes no command
    ChorusSend,     // likewise
    DataEntry,      // sets the bend range while parameter 0 0 (or none) is selected
    ParameterLsb,   // of a registered or non-registered parameter
    ParameterMsb,
};

struct ControllerRule {
    int number;
    ControllerUse use;
    const char* name;
};

inline constexpr ControllerRule kControllerRules[] = {
    {0, ControllerUse::Ignored, "bank select"},
    {1, ControllerUse::Modulation, "modulation"},
    {2, ControllerUse::Ignored, "breath"},
    {4, ControllerUse::Ignored, "foot pedal"},
    {5, ControllerUse::Ignored, "portamento time"},
    {6, ControllerUse::DataEntry, "data entry"},
    {7, ControllerUse::Volume, "volume"},
    {8, ControllerUse::Ignored, "balance"},
    {10, ControllerUse::Pan, "pan"},
    {11, ControllerUse::Expression, "expression"},
    {32, ControllerUse::Ignored, "bank select LSB"},
    {38, ControllerUse::Ignored, "data entry LSB"},
    {64, ControllerUse::SustainPedal, "sustain pedal"},
    {65, ControllerUse::Ignored, "portamento"},
    {66, ControllerUse::Ignored, "sostenuto"},
    {67, ControllerUse::Ignored, "soft pedal"},
    {71, ControllerUse::Ignored, "resonance"},
    {72, ControllerUse::Ignored, "release time"},
    {73, ControllerUse::Ignored, "attack time"},
    {74, ControllerUse::Ignored, "brightness"},
    {84, ControllerUse::Ignored, "portamento control"},
    {91, ControllerUse::ReverbSend, "reverb send"},
    {92, ControllerUse::Ignored, "tremolo"},
    {93, ControllerUse::ChorusSend, "chorus send"},
    {94, ControllerUse::Ignored, "celeste"},
    {95, ControllerUse::Ignored, "phaser"},
    {96, ControllerUse::Ignored, "data increment"},
    {97, ControllerUse::Ignored, "data decrement"},
    {98, ControllerUse::ParameterLsb, "non-registered parameter LSB"},
    {99, ControllerUse::ParameterMsb, "non-registered parameter MSB"},
    {100, ControllerUse::ParameterLsb, "registered parameter LSB"},
    {101, ControllerUse::ParameterMsb, "registered parameter MSB"},
    {120, ControllerUse::Ignored, "all sound off"},
    {121, ControllerUse::Ignored, "reset all controllers"},
    {123, ControllerUse::Ignored, "all notes off"},
    {126, ControllerUse::Ignored, "mono mode"},
    {127, ControllerUse::Ignored, "poly mode"},
};

namespace detail {
// A controller's number is a data byte as read: anything from 0 to 255.
constexpr std::size_t kControllerNumbers = 256;
constexpr std::array<ControllerUse, kControllerNumbers> controller_uses()
{
    std::array<ControllerUse, kControllerNumbers> uses{};
    for (const ControllerRule& rule : kControllerRules)
        uses[static_cast<std::size_t>(rule.number)] = rule.use;
    return uses;
}
inline constexpr std::array<ControllerUse, kControllerNumbers> kControllerUses = controller_uses();
}

// The use of a controller number as read (-1 at the end of the input).
inline ControllerUse controller_use(int number)
{
    return number >= 0 && number < static_cast<int>(detail::kControllerNumbers)
               ? detail::kControllerUses[static_cast<std::size_t>(number)]
               : ControllerUse::Ignored;
}
// A sustain pedal value from this on holds the notes released.
constexpr int kPedalDownFrom = 64;

// The first controller of a use, or -1 when none has it: what a MIDI
// rendering of a conversion sends for the driver's command.
constexpr int controller_number(ControllerUse use)
{
    for (const ControllerRule& rule : kControllerRules)
        if (rule.use == use)
            return rule.number;
    return -1;
}
// nullptr for a controller without a name.
const char* controller_name(int number);
// The changes the converter sends again on every slot sounding a note, tied
// to it (a pitch bend too).
bool refreshes_sounding_notes(ControllerUse use);

// What the converter does with a meta event.
enum class MetaUse : std::uint8_t { Skipped, EndOfTrack, Tempo, TimeSignature, TrackName };

struct MetaRule {
    int type;
    int fixed_length;    // the one length the converter accepts; -1 for any
    MetaUse use;
    bool conductor;      // a format 0 split puts it on the conductor track
    const char* name;
};

// The meta event of a type, or nullptr for a type of no rule (skipped, with
// any length, and no name).
const MetaRule* find_meta_rule(int type);
inline bool has_fixed_length(const MetaRule* rule)
{
    return rule && rule->fixed_length >= 0;
}

// The system exclusive messages the converter acts on: GS part settings of
// ten bytes (length included), a part made a rhythm part or its pitch bend
// range set.
constexpr int kGsMessageLength = 10;
enum class GsSetting : std::uint8_t { None, RhythmPart, BendRange };
struct GsMessage {
    GsSetting setting = GsSetting::None;
    int channel = 0;     // the MIDI channel of the part, 1..16
    int value = 0;       // the bend range in semitones
};
GsMessage read_gs_message(const std::array<int, kGsMessageLength>& bytes);

// The drum rule: MIDI channel 10, a channel a GS message made a rhythm part,
// and every channel of a track whose name names drums.
constexpr int kDrumChannel = 10;
// At most three rhythm parts are kept; a fourth replaces the third.
constexpr std::int16_t kNoRhythmChannel = 17;   // no MIDI channel
using RhythmChannels = std::array<std::int16_t, 3>;
constexpr RhythmChannels kNoRhythmChannels{kNoRhythmChannel, kNoRhythmChannel, kNoRhythmChannel};
void add_rhythm_channel(RhythmChannels& channels, int channel);
constexpr bool is_drum_part(int channel, bool drum_track, const RhythmChannels& rhythm)
{
    if (channel == kDrumChannel || drum_track)
        return true;
    for (std::int16_t r : rhythm)
        if (r == channel)
            return true;
    return false;
}
// The rule for the channel numbers 0 to 31 at once, bit c for channel c: the
// converter asks it at every note and makes it again only when the rhythm
// channels or the track's name change.
constexpr int kDrumPartMaskChannels = 32;
constexpr std::uint32_t drum_part_mask(bool drum_track, const RhythmChannels& rhythm)
{
    std::uint32_t mask = 0;
    for (int c = 0; c < kDrumPartMaskChannels; ++c)
        if (is_drum_part(c, drum_track, rhythm))
            mask |= 1u << c;
    return mask;
}
// True when a track name holds one of the drum words (any case, up to the
// first 0x00).
bool names_drum_track(const std::uint8_t* name, std::size_t length);

// Key folding. A melodic key moves by octaves until key + 12 x octave lies
// from 12 to 107, the octave being its program's; its note byte is then
// key + 12 x octave - 12. A drum key's pitch is the key less 12, and every
// pitch the driver gets is moved by octaves into the note bytes 0 to 95.
// The converter keeps the shift 12 x octave of its track's program and
// folds by it.
inline std::int32_t octave_shift(std::int32_t octave)
{
    return 12 * octave;
}
inline std::int32_t fold_shifted_key(std::int32_t key, std::int32_t shift)
{
    if (key + shift >= 12 && key + shift <= 107)
        return key;
    while (key + shift < 12)
        key += 12;
    while (key + shift > 107)
        key -= 12;
    return key;
}
inline std::int32_t fold_melodic_key(std::int32_t key, std::int32_t octave)
{
    return fold_shifted_key(key, octave_shift(octave));
}
inline std::uint8_t shifted_note_byte(std::int32_t folded_key, std::int32_t shift)
{
    return static_cast<std::uint8_t>((folded_key + shift - 12) & 0xFF);
}
inline std::uint8_t melodic_note_byte(std::int32_t folded_key, std::int32_t octave)
{
    return shifted_note_byte(folded_key, octave_shift(octave));
}
inline std::int32_t fold_into_notes(std::int32_t pitch)
{
    if (pitch < 0)
        pitch += 12 * ((11 - pitch) / 12);
    if (pitch > 95)
        pitch -= 12 * ((pitch - 84) / 12);
    return pitch;
}
inline std::int32_t drum_key_pitch(std::int32_t key)
{
    return fold_into_notes(key - 12);
}
}
