#include "rzk/svg_layout.h"

#include <algorithm>

#include "rzk/bar_map.h"
#include "rzk/gm_drum_names.h"
#include "rzk/note_voices.h"
#include "rzk/parts.h"
#include "rzk/voice_map.h"

namespace {
constexpr double kSemitone = 1.5;     // pixels a semitone in a melodic lane
constexpr double kLanePadding = 4.0;
constexpr double kMinMelodicLane = 20.0;
constexpr double kDrumLane = 14.0;
constexpr double kEmptyLane = 14.0;

std::string lane_label(const FmSong& song, std::size_t c, const ChannelPart& part)
{
    const ChannelPlayback& play = song.plays[c];
    std::string label = std::to_string(c + 1);
    if (part.name)
        label += " " + *part.name;
    if (play.drum) {
        const NoteVoice voice = first_voice(play);
        const std::uint8_t key = voice.drum_pitch >= 0 ? pitch_group_key(voice.drum_pitch)
                                 : play.notes.empty() ? 0
                                                      : play.notes.front().pitch;
        label += (part.name ? ": " : " ") + gm_drum_name(key);
        const std::string pcm = voice.pcm >= 0 ? pcm_name(song.header, static_cast<std::uint8_t>(voice.pcm)) : "";
        if (!pcm.empty())
            label += " (" + pcm + ")";
    } else if (part.voices > 1) {
        label += " voice " + std::to_string(part.voice);
    }
    if (play.notes.empty())
        label += " (no notes)";
    return label;
}

SvgLane lane_of(const FmSong& song, std::size_t c, const ChannelPart& part)
{
    const ChannelPlayback& play = song.plays[c];
    SvgLane lane;
    lane.drum = play.drum;
    lane.part = part.part;
    lane.label = lane_label(song, c, part);
    lane.has_notes = !play.notes.empty();
    lane.low = 255;
    for (const PlayedNote& n : play.notes) {
        lane.low = std::min(lane.low, n.pitch);
        lane.high = std::max(lane.high, n.pitch);
    }
    if (!lane.has_notes)
        lane.height = kEmptyLane;
    else if (lane.drum)
        lane.height = kDrumLane;
    else
        lane.height = std::max(kMinMelodicLane, (lane.high - lane.low + 1) * kSemitone + 2 * kLanePadding);
    return lane;
}

void lay_out_systems(SvgLayout& layout, std::uint64_t end)
{
    const std::size_t bars = layout.bars.size();
    const std::size_t per_system = std::max(kSvgBarsPerSystem, (bars + kSvgMaxSystems - 1) / kSvgMaxSystems);
    std::uint64_t longest = 1;
    double top = layout.top;
    for (std::size_t first = 0; first < bars; first += per_system) {
        SvgSystem s;
        s.first_bar = first;
        s.bars = std::min(per_system, bars - first);
        s.start = layout.bars[first].first;
        s.end = first + per_system < bars ? layout.bars[first + per_system].first : end;
        s.top = top;
        longest = std::max(longest, s.end - s.start);
        top += kSvgBarNumbers + layout.lanes_height + kSvgSystemGap;
        layout.systems.push_back(s);
    }
    layout.per_tick = kSvgTimelineWidth / static_cast<double>(longest);
    layout.height = top + kSvgMargin;
}
}

SvgLayout layout_piano_roll(const FmSong& song, std::uint64_t end, double top)
{
    SvgLayout layout;
    layout.top = top;
    const std::vector<ChannelPart> parts = channel_parts(song.plays);
    for (std::size_t c = 0; c < song.plays.size(); ++c) {
        SvgLane lane = lane_of(song, c, parts[c]);
        lane.top = layout.lanes_height;
        layout.lanes_height += lane.height;
        layout.lanes.push_back(lane);
    }
    // Far longer music than a song would be drawn with fewer bar lines (each
    // still numbered as its bar), so the page has at most kSvgMaxSystems.
    layout.bars = bar_lines(build_bar_map(song.plays), end, end / (kSvgMaxSystems * kSvgBarsPerSystem));
    lay_out_systems(layout, end);
    return layout;
}

double pitch_offset(const SvgLane& lane, std::uint8_t pitch)
{
    // Highest at the top; a lane of one pitch draws it in the middle.
    if (lane.high == lane.low)
        return lane.height / 2;
    return kLanePadding + (lane.high - pitch + 0.5) * (lane.height - 2 * kLanePadding) / (lane.high - lane.low + 1);
}
