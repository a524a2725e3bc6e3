/*
 * Groups neighbouring channels into parts in one pass, each channel taking part number and name
 * from the one before unless it starts a part.
 */
#include "rzk/parts.h"

std::vector<ChannelPart> channel_parts(const std::vector<ChannelPlayback>& plays)
{
    std::vector<ChannelPart> parts(plays.size());
    std::vector<int> voices;   // melodic channels per part
    for (std::size_t c = 0; c < plays.size(); ++c) {
        const ChannelPlayback& play = plays[c];
        const bool starts = c == 0 || play.has_name || play.track_index != plays[c - 1].track_index;
        ChannelPart& p = parts[c];
        p.part = starts ? voices.size() : parts[c - 1].part;
        if (starts)
            voices.push_back(0);
        else
            p.name = parts[c - 1].name;
        // The pointer goes into `plays`, which must outlive the result.
        if (play.has_name)
            p.name = &play.name;
        if (!play.drum)
            p.voice = ++voices[p.part];
    }
    // A part's total is known only after its last channel.
    for (ChannelPart& p : parts)
        p.voices = voices[p.part];
    return parts;
}
