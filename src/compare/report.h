// The findings of a comparison, in the order of their categories: what the
// text and the JSON forms print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a finding stands in the song.
struct Place {
    int track = 0;               // the track as the converter counts it, from 1; 0 for none
    std::string track_name;
    int midi_channel = 0;        // the song's MIDI channel 1..16; 0 for none
    std::int64_t tick = -1;      // song ticks; -1 for no time
    std::string position;        // bar:beat:tick by the song's time signatures
};

// Where the piano roll draws a note or hit of a finding: output ticks, and
// the note byte written for it (for a hit, the drum pitch of its key).
struct RollSpot {
    int channel = -1;            // the first output channel of its track, from 0; -1 for none
    std::int64_t start = -1;     // as written, on the grid; -1 for none
    std::int64_t end = -1;       // as written, on the grid
    std::int64_t played = -1;    // a moved start: where the driver starts it
    int pitch = -1;
};

struct Finding {
    Place place;
    RollSpot roll;
    int key = -1;                // MIDI key of a note or hit; -1 for none
    bool drum = false;           // a drum hit
    std::string what;            // what differs, for findings that are not plain notes
    std::string reason;          // why, in plain words; empty when it cannot be told
    double shift_ms = 0;         // moved: later is positive
    bool start_moved = true;     // moved: the start, else the end
    double written_ms = 0;       // longer or shorter
    double played_ms = 0;
    int octaves = 0;             // folded: up is positive
    int program = -1;            // folded, configuration
};

// Findings of one kind: the first kListedFindings listed, the rest counted,
// so that a song compared with the wrong file keeps to bounded memory.
constexpr std::size_t kListedFindings = 1000;

struct FindingList {
    std::vector<Finding> listed;
    long more = 0;
    void add(const Finding& finding);
    long count() const { return static_cast<long>(listed.size()) + more; }
};

struct IgnoredLine {
    std::string kind;
    long count = 0;
    Place first;
};

struct TempoLine {
    Place place;
    double written_bpm = 0;
    double played_bpm = 0;
    int value = 0;               // the driver's tempo value
};

// What a line of room measures: a channel's bytes against its buffer, the
// file against the address limit, the channels against 128, a track's slots.
enum class RoomKind : std::uint8_t { Channel, File, Channels, Slots };
// "channel", "file", "channels", "slots": the JSON report's names.
const char* room_kind_name(RoomKind kind);

struct RoomLine {
    RoomKind kind = RoomKind::Channel;
    int output_channel = 0;      // the file's output channel, from 1
    int track = 0;               // the song's track
    std::string track_name;
    int slot = -1;               // the channel's slot in its track
    long used = 0;
    long limit = 0;
    bool warning = false;        // 90 % or more
};

// One change the musician can make: its kind, where, and what to do.
struct AdviceLine {
    std::string kind;            // "sustain_pedal", "tempo", "drum_rule", "configuration_row", "folded_keys"
    Place place;
    std::string text;
};

// A marker or cue point of the song, at its output tick.
struct SongMarker {
    std::uint64_t time = 0;
    std::string text;
    bool cue = false;
};

struct ComparisonReport {
    std::string song_path;
    int format = 1;
    int song_tracks = 0;                     // track chunks of the file
    int converted_tracks = 0;                // the tracks the converter converts (a format 0 file split)
    int division = 0;
    std::string fm_path;
    int channels = 0;
    long fm_bytes = 0;
    std::string config_path;                 // empty without --config
    bool pedal_applied = false;              // the configuration applies the sustain pedal

    FindingList missing;            // 1
    FindingList moved;              // 2
    long moved_within_grid = 0;
    FindingList length;             // 3
    long drum_hits_at_hit_length = 0;
    FindingList folded;             // 4
    std::vector<IgnoredLine> ignored;        // 5
    std::vector<TempoLine> tempo;            // 6
    double song_seconds = 0;
    double output_seconds = 0;
    std::vector<RoomLine> room;              // 7
    bool config_checked = false;             // 8
    FindingList configuration;
    FindingList unexplained;
    std::vector<AdviceLine> advice;          // what to change
    std::vector<SongMarker> markers;         // the first kListedFindings, in time order
};

long room_warnings(const ComparisonReport& report);
// Anything of categories 1 to 4 or 8 listed, or anything unexplained.
bool has_strict_findings(const ComparisonReport& report);
