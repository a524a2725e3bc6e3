/*
 * Finds the tracks to convert and hands out their events one at a time. The layout pass reads each
 * chunk through to its end-of-track event, and a cursor later reads a span again from its body.
 * The delta time is read ahead after each event, so a cursor's time is the tick of the event still
 * to come. A format 0 chunk is read through again for each of its parts, with the events of other
 * parts passed over. Cursors on one reader share its position, so one track must be finished
 * before the next is started.
 */
#include "compare/song_reader.h"

#include "compare/compare_error.h"
#include "smf/midi_rules.h"
#include "smf/smf_events.h"
#include "smf/track_search.h"

namespace {
constexpr int kConductorPart = 1;
constexpr int kMetaPart = 2;
// The low four bits of the status are added to this: 0x90 goes to part 3, 0x9F to part 18, the
// last.
constexpr int kFirstChannelPart = 3;
constexpr int kSplitParts = 18;

// The bytes are read in separate statements because the operands of a sum have no fixed order of
// evaluation, and the high byte comes first.
int word(SmfReader& in)
{
    int high = read_byte(in);
    int low = read_byte(in);
    return high * 256 + low;
}

[[noreturn]] void no_track_end(const TrackCursor& c)
{
    throw CompareError("track " + std::to_string(c.span.file_track) + " ends without its end-of-track event");
}

int read_or_fail(TrackCursor& c)
{
    int b = read_byte(*c.reader);
    if (b == -1)
        no_track_end(c);
    return b;
}

void advance(TrackCursor& c)
{
    c.time += read_vlq(*c.reader);
}

// A format 0 split writes no continued system exclusive message, so in its
// tracks only a channel message runs on.
bool can_run(int status, bool split)
{
    return midi::can_run(status) && !(split && status == midi::kSysexContinued);
}

// A status with one data byte leaves data2 at 0 and reads nothing more, so the reader stands at
// the next delta time.
void read_channel_event(TrackCursor& c, int status, SongEvent& e)
{
    e.status = static_cast<std::uint8_t>(status);
    e.data1 = static_cast<std::uint8_t>(read_byte(*c.reader));
    e.data2 = midi::data_byte_count(status) == 1 ? 0 : static_cast<std::uint8_t>(read_byte(*c.reader));
}

// A continued message gets the status of a plain one too. Of any length but ten only the length is
// kept and data stays empty.
void read_sysex(TrackCursor& c, SongEvent& e)
{
    e.status = midi::kSysex;
    e.length = read_vlq(*c.reader);
    if (e.length != midi::kGsMessageLength) {
        skip_bytes(*c.reader, e.length);
        return;
    }
    for (int i = 0; i < midi::kGsMessageLength; ++i)
        e.data.push_back(static_cast<char>(read_byte(*c.reader)));
}

// A length of -1 tells read_meta that the length is still to be read as a variable-length number;
// a fixed one is read here as a single byte.
void check_fixed_length(TrackCursor& c, const midi::MetaRule* rule, SongEvent& e)
{
    if (!midi::has_fixed_length(rule)) {
        e.length = -1;
        return;
    }
    e.length = read_or_fail(c);
    if (e.length != rule->fixed_length)
        throw CompareError("track " + std::to_string(c.span.file_track) + " holds a meta event of type " +
                           std::to_string(rule->type) + " with length " + std::to_string(e.length) +
                           ", which the converter refuses");
}

// The meta event after FF; false for the end of the track.
bool read_meta(TrackCursor& c, SongEvent& e)
{
    e.status = midi::kMeta;
    const int type = read_or_fail(c);
    e.data1 = static_cast<std::uint8_t>(type);
    const midi::MetaRule* rule = midi::find_meta_rule(type);
    check_fixed_length(c, rule, e);
    const midi::MetaUse use = rule ? rule->use : midi::MetaUse::Skipped;
    if (use == midi::MetaUse::EndOfTrack)
        return false;
    if (e.length < 0)
        e.length = read_vlq(*c.reader);
    // Markers and cue points are kept for the piano roll's time axis.
    const bool kept = use != midi::MetaUse::Skipped || song_marker(type);
    if (!kept) {
        skip_bytes(*c.reader, e.length);
        return true;
    }
    // Bytes past the kept limit are still read, so that the reader ends at the next delta time.
    for (std::int32_t i = 0; i < e.length; ++i) {
        int b = read_byte(*c.reader);
        if (b == -1)
            break;
        if (e.data.size() < kKeptNameBytes)
            e.data.push_back(static_cast<char>(b));
    }
    return true;
}

// The part of a format 0 split that an event goes to; 0 for a name the split drops.
int split_part(TrackCursor& c, const SongEvent& e)
{
    if (e.status <= midi::kLastChannelStatus)
        return kFirstChannelPart + (e.status & 0x0F);
    if (e.status == midi::kSysex)
        return kMetaPart;
    const midi::MetaRule* rule = midi::find_meta_rule(e.data1);
    if (rule && rule->conductor)
        return kConductorPart;
    if (rule && rule->use == midi::MetaUse::TrackName)
        return ++c.name_count == 1 ? kConductorPart : 0;
    return kMetaPart;
}

// One event as the reader meets it, whichever part it belongs to.
bool read_any_event(TrackCursor& c, SongEvent& e)
{
    // The event is cleared first, so a status of 0 at the end marks a stray byte.
    e = SongEvent{};
    e.tick = c.time;
    int b = read_or_fail(c);
    int status = b;
    if (b < 0x80) {
        if (!can_run(c.running_status, c.split)) {
            e.data1 = static_cast<std::uint8_t>(b);
            return true;   // a stray byte, consumed
        }
        // The byte is already the first data byte of the continued message, so it goes back for
        // the event's own reader to take.
        unread_byte(*c.reader);
        status = c.running_status;
    }
    if (status <= midi::kLastChannelStatus) {
        read_channel_event(c, status, e);
    } else if (status == midi::kSysex || status == midi::kSysexContinued) {
        read_sysex(c, e);
    } else if (status == midi::kMeta) {
        if (!read_meta(c, e))
            return false;
    } else {
        if (c.split)
            throw CompareError("a byte " + std::to_string(status) + " stands where an event should, which the "
                               "converter refuses in a format 0 file");
        e.data1 = static_cast<std::uint8_t>(status);
    }
    // Meta and system exclusive events leave the running status alone: after 0x90 and then a meta
    // event, a data byte continues the 0x90.
    if (c.split ? status <= midi::kLastChannelStatus : status != midi::kSysex && status != midi::kMeta)
        c.running_status = status;
    advance(c);
    return true;
}

// The header of a format 0 file has one track; its division follows.
int check_format0_header(SmfReader& in)
{
    if (word(in) != 1)
        throw CompareError("a format 0 file with more than one track, which the converter refuses");
    return word(in);
}

// A division of 0xE728 becomes -6360, which the test for a positive division then refuses.
std::int16_t signed_word(int value)
{
    return static_cast<std::int16_t>(value >= 0x8000 ? value - 0x10000 : value);
}

// One pass over the chunk notes which parts have events. Each of them becomes a span with the same
// body, told apart by its target alone.
void find_split_parts(SmfReader& in, SongLayout& layout)
{
    if (!find_next_track(in))
        throw CompareError("the file holds no track");
    SongTrackSpan whole{in.pos, 0, 1, 0};
    TrackCursor c;
    start_track(c, in, whole, true);
    // Index 0 takes the names the split drops; the loop below starts at 1 and so makes no track of
    // them.
    bool used[kSplitParts + 1] = {};
    SongEvent e;
    while (read_any_event(c, e))
        if (e.status != 0)
            used[split_part(c, e)] = true;
    for (int part = 1; part <= kSplitParts; ++part)
        if (used[part])
            layout.tracks.push_back({whole.body, part, 1, 0});
}

// Each track is read to its end for two reasons: the search for the next tag goes on from there,
// and the running status left over belongs to the next span.
void find_tracks(SmfReader& in, SongLayout& layout)
{
    int running_status = 0;
    while (find_next_track(in)) {
        SongTrackSpan span{in.pos, 0, static_cast<int>(layout.tracks.size()) + 1, running_status};
        TrackCursor c;
        start_track(c, in, span, false);
        SongEvent e;
        while (read_any_event(c, e)) {
        }
        running_status = c.running_status;
        layout.tracks.push_back(span);
    }
}
}

SongLayout read_song_layout(SmfReader& in)
{
    SongLayout layout;
    switch (find_header_chunk(in)) {
    case HeaderChunk::missing: throw CompareError("not a Standard MIDI File (no MThd header chunk)");
    case HeaderChunk::bad_length: throw CompareError("the MIDI header chunk's length is not 6");
    case HeaderChunk::found: break;
    }
    layout.format = word(in);
    if (layout.format != 0 && layout.format != 1)
        throw CompareError("a MIDI file of format " + std::to_string(layout.format) +
                           ", which the converter does not convert");
    if (layout.format == 0) {
        layout.declared_tracks = 1;
        layout.division = signed_word(check_format0_header(in));
    } else {
        // The high byte of the track count must be 0, so at most 255 tracks can be declared.
        if (read_byte(in) != 0)
            throw CompareError("more tracks than the converter reads");
        layout.declared_tracks = read_byte(in);
        layout.division = signed_word(word(in));
    }
    if (layout.division <= 0)
        throw CompareError("a time base that is not ticks per quarter note, which the converter refuses");
    if (layout.format == 0)
        find_split_parts(in, layout);
    else
        find_tracks(in, layout);
    return layout;
}

void start_track(TrackCursor& c, SmfReader& reader, const SongTrackSpan& span, bool split)
{
    c.reader = &reader;
    c.span = span;
    c.split = split;
    c.name_count = 0;
    c.ended = false;
    // In a split, a data byte before any status reads as a note-on of the first MIDI channel.
    c.running_status = split ? 0x90 : span.running_status;
    seek_to(reader, static_cast<std::int32_t>(span.body));
    c.time = read_vlq(reader);
    c.last_time = c.time;
}

bool next_event(TrackCursor& c, SongEvent& e)
{
    while (!c.ended) {
        if (!read_any_event(c, e)) {
            c.ended = true;
            break;
        }
        // The count of names starts again with each start_track, so each pass over the chunk picks
        // the same first name as the layout pass did.
        if (c.span.target == 0 || (e.status != 0 && split_part(c, e) == c.span.target)) {
            c.last_time = e.tick;
            return true;
        }
    }
    return false;
}

// The end-of-track event returns before another delta time is added, so the cursor's time is still
// that event's tick.
std::int64_t track_end_time(const TrackCursor& c)
{
    return c.split ? c.last_time : c.time;
}
