/*
 * Measures the output against its limits and appends the results to the report: channels in output
 * order, then the file, the channel count and the slots of each track that has channels. The
 * assignment, the output and the song in the context must be filled before it runs.
 */
#include "compare/room_check.h"

#include "output/format_limits.h"

namespace {
RoomLine line(RoomKind kind, long used, long limit)
{
    RoomLine r;
    r.kind = kind;
    r.used = used;
    r.limit = limit;
    // Warns from nine tenths of the limit, in whole numbers: of 100, a use of 90 warns and 89 does
    // not.
    r.warning = used * 10 >= limit * 9;
    return r;
}
}

void check_room(CompareContext& cx)
{
    const std::vector<std::vector<int>>& of_track = cx.assignment.of_track;
    // Indexed by output channel, so the lines come out in that order although the assignment is
    // walked track by track.
    std::vector<RoomLine> channels(cx.output.channels.size());
    for (std::size_t t = 0; t < of_track.size(); ++t) {
        const SongTrack& track = cx.song.tracks[t];
        for (std::size_t slot = 0; slot < of_track[t].size(); ++slot) {
            const std::size_t c = static_cast<std::size_t>(of_track[t][slot]);
            RoomLine r = line(RoomKind::Channel, cx.output.channels[c].size, fm_limits::slot_capacity(static_cast<int>(slot)));
            r.output_channel = static_cast<int>(c) + 1;
            r.track = track.number;
            // Names are indexed by the track's number, not by its position t.
            r.track_name = cx.song.track_names[static_cast<std::size_t>(track.number)];
            r.slot = static_cast<int>(slot);
            channels[c] = r;
        }
    }
    for (const RoomLine& r : channels)
        if (r.output_channel > 0)
            cx.report.room.push_back(r);
    cx.report.room.push_back(line(RoomKind::File, static_cast<long>(cx.output.size), fm_layout::kChannelStartLimit));
    cx.report.room.push_back(line(RoomKind::Channels, static_cast<long>(cx.output.channels.size()),
                                  fm_limits::kChannels));
    for (std::size_t t = 0; t < of_track.size(); ++t) {
        if (of_track[t].empty())
            continue;
        const SongTrack& track = cx.song.tracks[t];
        RoomLine r = line(RoomKind::Slots, static_cast<long>(of_track[t].size()), fm_limits::kSlotsPerTrack);
        r.track = track.number;
        r.track_name = cx.song.track_names[static_cast<std::size_t>(track.number)];
        cx.report.room.push_back(r);
    }
}
