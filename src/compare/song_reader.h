// Reading a Standard MIDI File into the tracks that the converter converts,
// event by event, with the converter's own reading rules: tracks found by
// their tag wherever they are, running status carried from one track to the
// next, a length of ten the only system exclusive message read whole. A
// format 0 file reads as the tracks its split makes: the conductor events
// (tempo, SMPTE offset, time signature and the first name), the other meta
// and system exclusive events, and one track per MIDI channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "smf/smf_reader.h"

struct SongEvent {
    std::int64_t tick = 0;     // from the start of the track
    std::uint8_t status = 0;   // 0x80..0xEF, 0xF0 (system exclusive), 0xFF (meta), 0 for a stray byte
    std::uint8_t data1 = 0;    // channel data; the meta type; the stray byte
    std::uint8_t data2 = 0;
    std::int32_t length = 0;   // meta and system exclusive data length
    // The data kept: the first 511 bytes of a name, marker or cue point, tempo and time signature
    // bytes, the ten bytes of a system exclusive message of that length.
    std::string data;
};

// One converted track: a track chunk of the file, or one part of the split
// of a format 0 file.
struct SongTrackSpan {
    std::int64_t body = 0;   // offset of the first delta time
    int target = 0;          // 0: the whole chunk; 1..18: a part of a format 0 split
    int file_track = 1;      // the number of the chunk in the file
    int running_status = 0;  // the status a data byte at the start continues
};

struct SongLayout {
    int format = 1;
    int division = 0;
    int declared_tracks = 0;
    std::vector<SongTrackSpan> tracks;
};

// Throws CompareError for a file that is no MIDI file or that the converter
// refuses (a format other than 0 and 1, a time base that is not ticks per
// quarter note, a track without its end).
SongLayout read_song_layout(SmfReader& reader);

// Reads the events of one track in order.
struct TrackCursor {
    SmfReader* reader = nullptr;
    SongTrackSpan span;
    bool split = false;            // a format 0 part
    std::int64_t time = 0;
    std::int64_t last_time = 0;    // of the last event given
    int running_status = 0;
    int name_count = 0;            // a split keeps the first name only
    bool ended = false;
};

void start_track(TrackCursor& cursor, SmfReader& reader, const SongTrackSpan& span, bool split);
// The next event, or false at the end of the track (its time is then the
// cursor's time). Throws CompareError when the track ends without its
// end-of-track event or holds a meta event of a wrong fixed length.
bool next_event(TrackCursor& cursor, SongEvent& event);
// The time of the track's end: its end-of-track event, or for a part of a
// split the last event of the part (the split ends each part there).
std::int64_t track_end_time(const TrackCursor& cursor);

// The meta events the piano roll shows on its time axis, which the
// conversion passes over.
constexpr int kMarkerMeta = 0x06;
constexpr int kCuePointMeta = 0x07;
inline bool song_marker(int meta_type)
{
    return meta_type == kMarkerMeta || meta_type == kCuePointMeta;
}

// Kept bytes of a name, as the converter searches it for drum words.
constexpr std::size_t kKeptNameBytes = 511;
