#include "rzk/song.h"

#include <algorithm>

FmSong load_song(const FmBytes& file)
{
    FmSong song;
    song.header = read_fm_header(file);
    std::uint64_t budget = kPlaybackStepLimit;
    for (std::uint32_t start : song.header.channel_starts) {
        song.walks.push_back(walk_channel(file, start));
        song.plays.push_back(play_channel(song.walks.back(), budget));
        budget -= song.plays.back().steps;
    }
    song.bars = build_bar_map(song.plays);
    return song;
}

std::vector<std::string> song_errors(const FmSong& song)
{
    std::vector<std::string> errors;
    for (std::size_t i = 0; i < song.walks.size(); ++i) {
        std::string who = "channel " + std::to_string(i + 1) + " at " + std::to_string(song.walks[i].start) + ": ";
        if (!song.walks[i].terminated)
            errors.push_back(who + song.walks[i].error);
        else if (!song.plays[i].complete)
            errors.push_back(who + "playback stopped: the file plays more than " + std::to_string(kPlaybackStepLimit) +
                             " items, repeats unrolled");
    }
    return errors;
}

std::uint64_t song_length(const FmSong& song)
{
    std::uint64_t length = 0;
    for (const ChannelPlayback& play : song.plays) {
        length = std::max(length, play.end_time);
        if (!play.notes.empty())
            length = std::max(length, play.notes.back().start + play.notes.back().length);
    }
    return length;
}

std::string note_name(std::uint8_t pitch)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[pitch % 12] + std::to_string(pitch / 12);
}

double tempo_bpm(std::uint16_t value)
{
    return value == 0 ? 0.0 : 3450.0 / value;
}
