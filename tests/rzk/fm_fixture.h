// .fm images built from byte tables, the notes and events of the MIDI files
// that rzkdump writes, and a runner for the program itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/fm_channels.h"
#include "support/run_program.h"
#include "support/smf_builder.h"
#include "support/smf_tracks.h"

struct FmFixture {
    std::vector<Bytes> channels;   // each a whole stream, terminator included
    bool has_title = false;
    std::string title;
    std::vector<std::pair<std::uint8_t, std::string>> pcm;   // ascending numbers
};

// The 2063-byte header with its tables filled as the converter fills them,
// then the channels, each on the next 16-byte boundary after what precedes it
// (zero padding).
Bytes fm_image(const FmFixture& fixture);

// The preamble of every channel of track 1: FE 00, 7F 01, E3 0A.
Bytes preamble_hex();
// A sound file of one channel: the preamble, a level and one note.
Bytes small_fm();

struct SmfNote {
    int track = 0;
    int channel = 0;   // 0 to 15
    int key = 0;
    int velocity = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    bool operator==(const SmfNote& o) const
    {
        return track == o.track && channel == o.channel && key == o.key && velocity == o.velocity &&
               start == o.start && length == o.length;
    }
};

// Any event but note-on and note-off, with its track and absolute time.
struct TrackEvent {
    int track = 0;
    std::uint32_t time = 0;
    Bytes bytes;   // status and data; meta events as FF type length data
    bool operator==(const TrackEvent& o) const { return track == o.track && time == o.time && bytes == o.bytes; }
};

struct SmfImage {
    int format = -1;
    int tracks = 0;
    int division = 0;
    std::vector<SmfNote> notes;     // in order of their note-off
    std::vector<TrackEvent> events;
    std::vector<std::uint32_t> track_ends;   // time of each end-of-track
};

// Reads a whole SMF with its notes paired; throws std::runtime_error when it
// is malformed, holds other chunks or bytes after a track's end than its
// header says, or leaves a note sounding.
SmfImage read_midi(const Bytes& file);

// Runs rzkdump with `args` in `dir` (see run_program).
RunResult run_rzkdump(const TempDir& dir, const std::vector<std::string>& args, const StartOptions& options = {},
                      double seconds = 0);

std::ostream& operator<<(std::ostream& os, const SmfNote& n);
std::ostream& operator<<(std::ostream& os, const TrackEvent& e);
