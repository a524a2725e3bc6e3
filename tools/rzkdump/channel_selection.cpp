/*
 * Turns the --parts and --mute lists into one flag per channel, true where the channel is to be
 * silent. silenced_channels loads the song, gathers the names its channels go by, and has mark
 * match each list item against them. --parts is applied first and --mute only adds silence, so a
 * channel named in both stays silent. Vectors are indexed from 0, while the numbers a user types
 * count from 1.
 */
#include "channel_selection.h"

#include <cstdlib>

#include "rzk/parts.h"
#include "rzk/song.h"

namespace {
struct ChannelNames {
    std::vector<int> tracks;          // each channel's track index
    std::vector<std::string> parts;   // each channel's part name, empty when none
};

ChannelNames channel_names(const FmSong& song)
{
    ChannelNames names;
    const std::vector<ChannelPart> parts = channel_parts(song.plays);
    for (std::size_t c = 0; c < song.plays.size(); ++c) {
        names.tracks.push_back(song.plays[c].track_index);
        // A channel without a part gets an empty name, which valid_names and mark both skip, so
        // "part:" alone matches nothing.
        names.parts.push_back(parts[c].name ? *parts[c].name : std::string());
    }
    return names;
}

std::string valid_names(const ChannelNames& names)
{
    std::string text = names.tracks.empty() ? "the file has no channels"
                                            : "name channels 1 to " + std::to_string(names.tracks.size());
    std::vector<int> tracks;
    std::vector<std::string> parts;
    for (std::size_t c = 0; c < names.tracks.size(); ++c) {
        // A name is dropped only when it equals the last one kept: tracks 1, 1, 2, 1 are listed as
        // 1, 2, 1.
        if (names.tracks[c] >= 0 && (tracks.empty() || tracks.back() != names.tracks[c]))
            tracks.push_back(names.tracks[c]);
        if (!names.parts[c].empty() && (parts.empty() || parts.back() != names.parts[c]))
            parts.push_back(names.parts[c]);
    }
    for (int t : tracks)
        text += ", track:" + std::to_string(t);
    for (const std::string& p : parts)
        text += ", part:" + escape_text(p);
    return text;
}

// A channel number or range "5-7" of channels counted from 1, or false.
bool channel_range(const std::string& item, std::size_t count, std::size_t& first, std::size_t& last)
{
    const std::string::size_type dash = item.find('-');
    auto number = [count](const std::string& text, std::size_t& value) {
        // Nine digits at most keep strtoul from overflowing, and the digit test refuses the signs
        // and spaces it would accept.
        if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = std::strtoul(text.c_str(), nullptr, 10);
        return value >= 1 && value <= count;
    };
    if (dash == std::string::npos)
        return number(item, first) && number(item, last);
    // "5-" fails on its empty end, "1-2-3" on the second dash, and "7-5" on the order of its ends.
    return number(item.substr(0, dash), first) && number(item.substr(dash + 1), last) && first <= last;
}

// Marks the channels `list` names in `chosen`.
void mark(const std::string& option, const std::string& list, const ChannelNames& names, std::vector<bool>& chosen)
{
    std::string::size_type start = 0;
    // An empty item, as after the comma in "3,", matches no channel and so throws.
    for (;;) {
        const std::string::size_type comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool found = false;
        std::size_t first = 0, last = 0;
        if (item.rfind("track:", 0) == 0) {
            // Every channel with this track index is marked. The comparison is of text, so
            // "track:02" does not find track 2.
            for (std::size_t c = 0; c < names.tracks.size(); ++c)
                if (names.tracks[c] >= 0 && std::to_string(names.tracks[c]) == item.substr(6))
                    chosen[c] = found = true;
        } else if (item.rfind("part:", 0) == 0) {
            // The escaped form is accepted as well because valid_names prints names that way.
            for (std::size_t c = 0; c < names.parts.size(); ++c)
                if (!names.parts[c].empty() &&
                    (names.parts[c] == item.substr(5) || escape_text(names.parts[c]) == item.substr(5)))
                    chosen[c] = found = true;
        } else if (channel_range(item, names.tracks.size(), first, last)) {
            // "5-7" marks indices 4, 5 and 6.
            for (std::size_t c = first - 1; c < last; ++c)
                chosen[c] = true;
            found = true;
        }
        if (!found)
            throw FmError(option + ": no channel is \"" + item + "\"; " + valid_names(names));
        if (comma == std::string::npos)
            return;
        start = comma + 1;
    }
}
}

std::vector<bool> silenced_channels(const FmBytes& file, const std::string& parts, const std::string& mute)
{
    // With neither option the file is not even loaded, so errors in it are not reported here.
    if (parts.empty() && mute.empty())
        return std::vector<bool>();
    const FmSong song = load_song(file);
    if (!song.errors.empty())
        throw FmError(song.errors.front());
    const ChannelNames names = channel_names(song);
    std::vector<bool> silenced(names.tracks.size(), !parts.empty());
    if (!parts.empty()) {
        // mark only ever sets flags, so the channels to keep are collected apart and then
        // inverted. Of four channels, --parts 1,2 silences 3 and 4; adding --mute 2 leaves only
        // channel 1 playing.
        std::vector<bool> chosen(silenced.size(), false);
        mark("--parts", parts, names, chosen);
        for (std::size_t c = 0; c < chosen.size(); ++c)
            silenced[c] = !chosen[c];
    }
    if (!mute.empty())
        mark("--mute", mute, names, silenced);
    return silenced;
}
