// What the song asks for, track by track: its notes paired with their
// note-offs as the converter pairs them (a release ends the note of its key
// on the track's first channel sounding it), its drum hits, its tempo changes and the
// events the conversion passes over. The walk reads the tracks in the order
// the converter does and keeps the few settings that reach from one track
// into the next (programs of the MIDI channels, rhythm parts), so that each
// note is known with the program and the drum rule it is converted under.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compare/ignored_events.h"
#include "compare/song_reader.h"
#include "compare/song_timeline.h"

// Held for every note of the song at once, so kept small: a 3 MiB song has
// up to a million of them. A key or velocity is a data byte as read (-1 at
// the end of the file, up to 255 where a status byte stands in its place).
struct MelodicNote {
    std::int64_t start = 0;
    std::int64_t end = -1;       // where the converter ends it; -1 when nothing releases it
    // The note-off that pairs with it first on, first off by MIDI channel
    // and key, as a synthesizer plays it; -1 for none.
    std::int64_t written_end = -1;
    // The places of its note-on and note-off among the track's events, which
    // tell apart events of one tick (a song held in memory has fewer than
    // 2^31 events).
    std::int32_t on_order = 0;
    std::int32_t off_order = -1;
    std::int16_t key = 0;
    std::int16_t velocity = 0;
    std::int16_t program_on = 0;    // the track's program at the note-on
    std::int16_t program_off = -1;  // at the note-off that ends it
    std::uint8_t channel = 1;       // 1..16
    bool off_on_drums = false;      // that note-off falls under the drum rule
    // The converter ends it at another note-off of its key than that one.
    bool other_release = false;
};

struct DrumHit {
    int channel = 10;
    int key = 0;
    std::int64_t start = 0;
    std::int64_t end = -1;       // the written end
    int program = 0;             // chooses the drum set
};

struct Refresh {
    std::int64_t tick = 0;
    std::int16_t controller = -1;   // its number; -1 for a pitch bend
};

enum class SlotZeroKind : std::uint8_t { Tempo, TimeSignature, Name };

// A command that the converter writes on the track's first channel.
struct SlotZeroEvent {
    std::int64_t tick = 0;
    SlotZeroKind kind = SlotZeroKind::Tempo;
    std::int64_t tempo = 0;      // microseconds per quarter note
};

// Hits that are drums only because the track's name holds a drum word: on a
// MIDI channel other than 10 and no rhythm part.
struct NamedDrums {
    long hits = 0;
    int channel = 0;             // of the first
    int program = -1;
    std::int64_t first = -1;
};

struct SongTrack {
    int number = 1;              // counted as the converter counts tracks
    int file_track = 1;          // the track of the file it comes from
    std::int64_t end = 0;
    bool opens_channel = false;  // holds an event that makes the converter write a channel
    std::vector<MelodicNote> notes;
    std::vector<DrumHit> hits;
    std::vector<SlotZeroEvent> slot_zero;
    std::vector<int> drum_keys;  // in the order of their first hits
    NamedDrums named_drums;
    // Controller changes and pitch bends that the converter sends again on
    // every channel sounding a note, tied to it; in the order of their ticks.
    std::vector<Refresh> refreshes;
};

struct WalkOptions {
    // The converter applies the sustain pedal (controller 64): notes released
    // while it is down end when it goes up, when their key is struck again on
    // their channel, or at the end of their track; and it is no ignored event.
    bool pedal_applied = false;
};

struct SongData {
    SongLayout layout;
    SongTimeline timeline;
    std::vector<SongTrack> tracks;
    int file_tracks = 1;                    // the track chunks of the file
    // By track as the converter counts them (a format 0 file as the tracks
    // of its split), from 1 (index 0 unused): the first name of each.
    std::vector<std::string> track_names;
    std::vector<IgnoredKind> ignored;       // sorted
    // The first press of a sustain pedal that the conversion ignores.
    bool pedal_pressed = false;
    IgnoredPlace first_pedal_press;
    struct Marker {
        std::int64_t tick = 0;
        std::string text;
        bool cue = false;
    };
    std::vector<Marker> markers;            // markers and cue points, by track and time
};

// Throws CompareError for a file that cannot be read as a song.
SongData walk_song(SmfReader& reader, const WalkOptions& options);
