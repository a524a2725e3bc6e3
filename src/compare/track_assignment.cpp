/*
 * Splits the output channels among the song's tracks in a single forward pass, using the track
 * code of each channel and whether a track opens channels. Tracks 1 and 2 share code 0, so a
 * leading run of code 0 is divided first, by a channel name or by how well the note starts fit
 * each track. The remaining channels stay with the current track while the code matches, or move
 * on to a later one.
 */
#include "compare/track_assignment.h"

#include <algorithm>
#include <set>

#include "compare/grid.h"

namespace {
int code_of(int track_number)
{
    // Tracks 1 and 2 give 0, track 3 gives 1 and track 257 gives 255; track 258 wraps round to 0
    // again, so a code alone does not identify a track.
    return track_number == 1 ? 0 : (track_number - 2) & 0xFF;
}

// Output times at which a track starts notes or hits.
std::set<std::uint64_t> start_times(const SongData& song, const SongTrack& track)
{
    std::set<std::uint64_t> times;
    for (const MelodicNote& n : track.notes)
        times.insert(grid_time(n.start, song.layout.division));
    for (const DrumHit& h : track.hits)
        times.insert(grid_time(h.start, song.layout.division));
    return times;
}

int fitting_notes(const OutputChannel& c, const std::set<std::uint64_t>& times)
{
    int fit = 0;
    // A note off the track's start times counts against it: three that fit and one that does not
    // give 2.
    for (const PlayedNote& n : c.notes)
        fit += times.count(n.start) ? 1 : -1;
    return fit;
}

// How many of the first `count` channels, all marked as tracks 1 or 2,
// belong to track 1 when both tracks write channels: at least one each.
std::size_t track_one_share(const SongData& song, const OutputFile& out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (out.channels[i].named)
            return std::max<std::size_t>(i, 1);   // only track 2 names its first channel
    const std::set<std::uint64_t> one = start_times(song, song.tracks[0]);
    const std::set<std::uint64_t> two = start_times(song, song.tracks[1]);
    std::size_t best = 1;
    long score = 0, best_score = 0;
    // Share k means channels 0 to k-1 go to track 1, so each step adds the channel that k newly
    // includes. With four channels, where channel 1 scores 3 and channel 2 scores -5, the sums are
    // 3 and -2 and the share is 2. The loop stops short of count, which leaves track 2 a channel.
    for (std::size_t k = 2; k < count; ++k) {
        const OutputChannel& c = out.channels[k - 1];
        score += fitting_notes(c, one) - fitting_notes(c, two);
        // A tie keeps the smaller share.
        if (score > best_score) {
            best_score = score;
            best = k;
        }
    }
    return best;
}
}

TrackChannels assign_channels(const SongData& song, const OutputFile& out)
{
    TrackChannels result;
    result.of_track.resize(song.tracks.size());
    const std::size_t n = out.channels.size();
    std::size_t c = 0;
    long current = -1;   // the track the last channel went to
    if (song.tracks.size() >= 2 && song.tracks[0].opens_channel && song.tracks[1].opens_channel) {
        std::size_t run = 0;
        while (run < n && out.channels[run].track_code == 0)
            ++run;
        // A single channel of code 0 needs no border; the loop below gives it to track 1.
        if (run >= 2) {
            const std::size_t share = track_one_share(song, out, run);
            for (; c < run; ++c)
                result.of_track[c < share ? 0 : 1].push_back(static_cast<int>(c));
            current = 1;
        }
    }
    for (; c < n; ++c) {
        const int code = out.channels[c].track_code;
        if (current >= 0 && code == code_of(static_cast<int>(current) + 1)) {
            result.of_track[static_cast<std::size_t>(current)].push_back(static_cast<int>(c));
            continue;
        }
        // The search starts after the current track and never turns back, which also settles
        // wrapped codes: a 0 met after track 3 can only mean track 258 or a later one with that
        // code.
        std::size_t t = static_cast<std::size_t>(current + 1);
        while (t < song.tracks.size() && !(song.tracks[t].opens_channel && code_of(static_cast<int>(t) + 1) == code))
            ++t;
        if (t >= song.tracks.size()) {
            // The current track stays as it was, so one stray channel does not disturb the
            // matching of those after it.
            result.unassigned.push_back(static_cast<int>(c));
            continue;
        }
        current = static_cast<long>(t);
        result.of_track[t].push_back(static_cast<int>(c));
    }
    return result;
}
