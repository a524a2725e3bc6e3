/*
 * Turns a file into its header and played channels: load_song walks and plays one channel after
 * another, and one budget spans them all.
 */
#include "rzk/song.h"

#include <algorithm>

FmSong load_song(const FmBytes& file)
{
    FmSong song;
    song.header = read_fm_header(file);
    PlaybackBudget budget;
    ChannelWalk walk;
    for (std::uint32_t start : song.header.channel_starts) {
        const std::string who =
            "channel " + std::to_string(song.plays.size() + 1) + " at " + std::to_string(start) + ": ";
        walk_channel(file, start, walk);
        // A walk that breaks off is recorded but still played as far as it got; only a playback
        // error ends the loop.
        if (!walk.terminated)
            song.errors.push_back(who + walk.error);
        song.plays.push_back(play_channel(walk, PlaybackKeeps::Everything, budget));
        if (!song.plays.back().error.empty()) {
            song.errors.push_back(who + song.plays.back().error);
            break;
        }
    }
    return song;
}

std::uint64_t song_length(const FmSong& song)
{
    std::uint64_t length = 0;
    for (const ChannelPlayback& play : song.plays) {
        length = std::max(length, play.end_time);
        // Only the last note is checked, so no earlier note may end after it.
        if (!play.notes.empty())
            length = std::max(length, play.notes.back().start + play.notes.back().length);
    }
    return length;
}

double tempo_bpm(std::uint16_t value)
{
    // 23 gives 150 beats per minute; 0 gives 0 instead of a division by zero.
    return value == 0 ? 0.0 : 3450.0 / value;
}
