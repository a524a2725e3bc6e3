/*
 * Gives each song channel a MIDI channel number in one pass over the song. A counter holds the
 * next number to hand out and moves on only when that number is used for a new part and program,
 * or for any melodic channel when there is no configuration.
 */
#include "rzk/midi_channels.h"

#include <map>
#include <utility>

#include "rzk/note_voices.h"
#include "rzk/parts.h"

namespace {
int next_free(int channel)
{
    // Steps over the drum channel: 8 is followed by 10, and 15 by 0.
    channel = (channel + 1) % 16;
    return channel == kDrumMidiChannel ? channel + 1 : channel;
}

int first_program(const ChannelPlayback& play, const VoiceMap& map)
{
    // Channels of a part without notes share the key -1, which is no program.
    if (play.notes.empty())
        return -1;
    return melodic_midi_voice(map, first_voice(play), play.notes.front().pitch).program;
}
}

std::vector<int> midi_channels(const FmSong& song, const VoiceMap& map)
{
    const std::vector<ChannelPart> parts = channel_parts(song.plays);
    std::map<std::pair<std::size_t, int>, int> shared;   // (part, program) -> MIDI channel
    std::vector<int> channels;
    channels.reserve(song.plays.size());
    int next = 0;
    for (std::size_t c = 0; c < song.plays.size(); ++c) {
        const ChannelPlayback& play = song.plays[c];
        if (play.drum) {
            channels.push_back(kDrumMidiChannel);
            continue;
        }
        if (map.configured) {
            // emplace leaves an existing entry alone, so found.first holds the earlier channel's
            // number.
            auto found = shared.emplace(std::make_pair(parts[c].part, first_program(play, map)), next);
            channels.push_back(found.first->second);
            if (!found.second)
                continue;
        } else {
            channels.push_back(next);
        }
        next = next_free(next);
    }
    return channels;
}
