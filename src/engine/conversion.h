// The state of one conversion: the 47 channel streams, the per-slot state of
// the track being converted, the per-MIDI-channel settings of the file, and
// the converter's own fields. Every handler of the engine works on these.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "config/tables.h"
#include "output/file_layout.h"
#include "output/format_limits.h"
#include "output/output_writer.h"
#include "smf/midi_rules.h"
#include "smf/smf_reader.h"

constexpr int kSlotCount = fm_limits::kSlotBuffers;
constexpr int kMidiChannels = 16;
// No program latched for the track yet: its first note or level takes the
// program of its MIDI channel.
constexpr std::int16_t kNoTrackProgram = 130;
// No volume controller on the slot yet: its level takes its MIDI channel's volume.
constexpr std::int16_t kVolumeNotSet = 130;
// A slot's drum voice is that of the program it was selected under; no
// program has this number, so a slot's first hit selects its voice.
constexpr std::int16_t kNoVoice = 128;

// One output channel's byte stream while its track is converted. Its
// storage grows on demand up to the slot's capacity, and is kept from track
// to track and, in a batch, from file to file.
struct ChannelStream {
    std::unique_ptr<std::uint8_t[]> storage;
    std::uint8_t* start = nullptr;
    std::uint8_t* cursor = nullptr;
    // Where an append must first make room: the end of the storage, or the
    // end of the budget (capacity - 2) when that comes first.
    std::uint8_t* room_end = nullptr;
    std::int32_t allocated = 0;
};

struct ChannelStreamTable {
    std::array<ChannelStream, kSlotCount> stream;
};

// 64 bytes, so that finding a slot by its number is a shift, not a multiply.
struct alignas(64) Slot {
    std::int16_t note = 0;         // folded key sounding; 0 = silent
    // The byte the sounding note was written with: its ties repeat it even
    // when a program with another octave shift has been selected since.
    std::uint8_t note_byte = 0;
    std::int16_t drum_key = 0;
    std::int16_t last_level = 0;
    std::int16_t volume = kVolumeNotSet;
    std::int16_t expression = 127;
    std::int16_t velocity = 110;
    // pan, modulation, bend and voice stay side by side in this order, as
    // the track's settings are (see ConverterState).
    std::int16_t pan = 64;
    std::int16_t modulation = 0;
    std::int16_t bend = 64;
    std::int16_t voice = kNoVoice;   // the program its drum voice was selected under
    std::int32_t last_time = 0;
    // How far the output ticks written so far fall behind last_time, in
    // 1/division output ticks: last_time x 48 - output ticks x division
    // (32 bits, wrapping).
    std::int32_t output_lag = 0;
    // The last volume x expression x velocity product and its level curve
    // value: the notes of a slot mostly repeat it.
    std::int32_t curve_product = 0;
    std::int32_t curve = 0;
    // The default length first, then the two most recent short waits.
    std::array<std::int32_t, 3> wait_history{fm_limits::kInitialDefaultLength, fm_limits::kInitialDefaultLength,
                                                fm_limits::kInitialDefaultLength};
};

struct SlotTable {
    std::array<Slot, kSlotCount> slot;
    // The slot of each drum key 1 to 255 that the track has hit, plus one (0:
    // none yet). Only a hit gives a slot a key other than 0, and only to a
    // slot that no other key has, so a key's slot is the one slot with it.
    std::array<std::uint8_t, 256> drum_key_slot{};
};

struct MidiChannel {
    std::int16_t program = 0;
    std::int16_t volume = 110;
    std::int16_t bend_range = 2;
};

// Indexed by MIDI channel 1 to 16; entry 0 stands for "no channel yet".
struct MidiChannelTable {
    std::array<MidiChannel, kMidiChannels + 1> channel;
};

// A note whose key was released while the sustain pedal of the releasing
// MIDI channel was down: it goes on sounding on its slot.
struct HeldNote {
    std::int16_t slot = 0;
    std::int16_t midi_channel = 0;
};

// The sustain pedals of the track being converted, when the configuration
// applies them. A held note keeps its slot, so no more notes can be held
// than a track has slots.
struct SustainPedals {
    std::array<bool, kMidiChannels + 1> down{};
    std::array<HeldNote, fm_limits::kSlotsPerTrack> held{};   // in the order their keys were released
    std::int16_t held_count = 0;
};

struct ConverterState {
    // The time of the event being converted, in the song's ticks from the
    // track's start (32 bits, wrapping as the converter's counter does), and
    // the song's ticks per quarter note.
    std::int32_t current_time = 0;
    std::int32_t division = 0;
    std::int16_t midi_channel = 0;     // of the last channel message, 1..16; 0 before the first
    std::int16_t slots_in_use = 0;     // the track's output channels so far
    std::int16_t track_number = 0;     // counted from 1, as the progress lines show it
    // Of the whole file: the channels that GS messages made rhythm parts.
    midi::RhythmChannels rhythm_channels = midi::kNoRhythmChannels;
    bool drum_track = false;   // the track's name names drums: all its channels are drum parts
    // The drum rule over the two above, made again by refresh_drum_channels
    // whenever either changes.
    std::uint32_t drum_channels = midi::drum_part_mask(false, midi::kNoRhythmChannels);
    // The track's settings, reset at each track's start: the last pan,
    // modulation and bend (high byte) that a new slot starts with, and its
    // program. A note compares the first four with a slot's pan, modulation,
    // bend and voice at once: they stay side by side in the same order.
    std::int16_t track_pan = 64;
    std::int16_t track_modulation = 0;
    std::int16_t track_bend = 64;
    std::int16_t track_program = kNoTrackProgram;
    // 12 x the octave of track_program's row, set with it by set_track_program.
    std::int32_t track_key_shift = 0;
    // Also set with it: its row's level offset, and its drum set.
    std::int16_t track_level_offset = 0;
    std::int16_t track_drum_set = 0;
    // Controllers 91 and 93 as last sent; they write no command.
    std::int16_t reverb_send = 0;
    std::int16_t chorus_send = 0;
    // What the two sends add to every level, made when either changes.
    std::int16_t send_offset = 0;
    // The registered or non-registered parameter selected for data entry.
    std::int16_t parameter_lsb = 0;
    std::int16_t parameter_msb = 0;
    // The driver's tempo value of the track's last tempo event: 3450 / whole
    // beats per minute; reset to 28 (120 bpm) at each track's start.
    std::int32_t tempo_value = 28;
    // The switches of the run (/V, /D, /E, /C), as apply_settings sets them.
    std::int16_t main_volume = 0;
    std::int16_t drum_volume = 0;
    std::int16_t reverb = 0;
    std::int16_t chorus_level = 0;
    std::array<std::int16_t, 2> chorus_rows{0, 0};
    // Of the whole file: the PCM numbers its voices use, for the PCM table,
    // the channels written, and the status that running status continues.
    std::array<std::uint8_t, kPcmNumbers> pcm_used{};
    std::int16_t channel_count = 0;
    std::int16_t last_status = 0;
};

// The detunes a conversion has computed, by the product of bend and range
// that decides them (the same product always gives the same detune).
constexpr std::size_t kDetuneMemoSize = 64;
struct DetuneMemo {
    std::array<std::int32_t, kDetuneMemoSize> steps{};
    std::array<std::uint16_t, kDetuneMemoSize> value{};
    std::array<std::uint8_t, kDetuneMemoSize> form{};   // 0 none yet, 1 one byte, 2 two bytes
};

// The switch values that every file of a run is converted with.
struct ConversionSettings {
    std::int16_t reverb = 90;
    std::int16_t chorus_level = 110;
    std::int16_t chorus_second = 4;
    std::int16_t main_volume = 0;
    std::int16_t drum_volume = 0;
};

// Everything one conversion reads and writes.
struct Conversion {
    Conversion(const Configuration& configuration, SmfReader input)
        : config(configuration), reader(std::move(input))
    {
    }

    const Configuration& config;
    SmfReader reader;
    OutputWriter out;
    OutputLayout layout;
    ConverterState state;
    SlotTable slots;
    SustainPedals pedals;
    MidiChannelTable channels;
    ChannelStreamTable streams;
    DetuneMemo detunes;
};

inline Slot& slot_of(Conversion& cv, int slot)
{
    return cv.slots.slot[static_cast<std::size_t>(slot)];
}

void apply_settings(ConverterState& state, const ConversionSettings& settings);

// The drum rule: MIDI channel 10, one of the rhythm channels, or a track
// recognised as a drum track by its name.
inline bool is_drum_channel(const ConverterState& state, int midi_channel)
{
    if (static_cast<unsigned>(midi_channel) < static_cast<unsigned>(midi::kDrumPartMaskChannels))
        return ((state.drum_channels >> midi_channel) & 1u) != 0;
    return midi::is_drum_part(midi_channel, state.drum_track, state.rhythm_channels);
}
// After a change of the rhythm channels or of drum_track.
void refresh_drum_channels(ConverterState& state);

// The next slot a new note or drum key opens, with its preamble; the 47th
// ends the conversion. (Defined beside the preamble, engine/preamble.cpp.)
int open_new_slot(Conversion& cv);

// A voice's PCM file goes into the output's table.
void mark_pcm_used(ConverterState& state, int pcm_number);

// The track's program, latched from the MIDI channel when not yet set.
std::int16_t latch_track_program(Conversion& cv);
// Every change of the track's program goes through here.
void set_track_program(Conversion& cv, std::int16_t program);
