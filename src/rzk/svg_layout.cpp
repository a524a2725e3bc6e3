/*
 * Works out every position of the piano roll before anything is drawn. layout_piano_roll builds
 * the lanes first, then the bar lines, then the systems, because a system's height needs the total
 * height of the lanes and its time span needs the bars. Lanes are laid out once, with tops
 * relative to a system, and all systems share them. The drawing code then adds lanes_top, the
 * lane's top and pitch_offset to get a y. drum_row_pitch serves both as the key when rows are made
 * and as the key when they are looked up.
 */
#include "rzk/svg_layout.h"

#include <algorithm>
#include <map>
#include <set>

#include "rzk/bar_map.h"
#include "rzk/gm_drum_names.h"
#include "rzk/midi_channels.h"
#include "rzk/note_voices.h"
#include "rzk/parts.h"

namespace {
constexpr double kLanePadding = 4.0;
constexpr double kMinLane = 28.0;   // room for the two lines of a label
constexpr double kDrumRowsTop = 26.0;   // drum rows start below the label, whose names would meet theirs

// "1-3, 5" for 1, 2, 3 and 5.
std::string number_ranges(const std::set<int>& numbers)
{
    std::string text;
    for (auto it = numbers.begin(); it != numbers.end();) {
        const int first = *it;
        int last = first;
        // Runs on while the numbers follow each other, leaving `it` at the start of the next run.
        // For 1, 2, 3, 5 it stops at 5 with last = 3, and the next round writes the 5 alone.
        for (++it; it != numbers.end() && *it == last + 1; ++it)
            last = *it;
        if (!text.empty())
            text += ", ";
        text += std::to_string(first);
        if (last != first)
            text += "-" + std::to_string(last);
    }
    return text;
}

// A part without a name is called by its number counted from 1, so part 0 becomes "part 1".
std::string part_name(const ChannelPart& part)
{
    return part.name ? *part.name : "part " + std::to_string(part.part + 1);
}

// The marks of a song, by the lane kind of the part of their channel.
struct PartMarks {
    std::set<int> pitches[2];   // melodic, drums
};

// Files each note's pitch under its channel's part, which by_part must be large enough to hold.
// Notes of a channel that the file does not have are passed over.
void add_marks(const std::vector<RollNote>& notes, const std::vector<ChannelPart>& parts,
               std::vector<PartMarks>& by_part)
{
    for (const RollNote& n : notes)
        if (n.channel < parts.size())
            by_part[parts[n.channel].part].pitches[n.drum ? 1 : 0].insert(n.pitch);
}

// Collects the pitches of the channels' notes on top of those of the marks, so the lane has room
// for both. `channels` may be empty when only marks call for the lane; the label then leaves out
// the MIDI channels. The sets sort the numbers and drop duplicates, as number_ranges needs.
SvgLane make_lane(const FmSong& song, const std::vector<int>& midi, const std::vector<std::size_t>& channels,
                  const std::set<int>& mark_pitches, bool drum, const ChannelPart& part)
{
    SvgLane lane;
    lane.drum = drum;
    lane.part = part.part;
    lane.channels = channels;
    std::set<int> midi_used, output;
    std::set<int> pitches = mark_pitches;
    for (std::size_t c : channels) {
        midi_used.insert(midi[c] + 1);
        output.insert(static_cast<int>(c) + 1);
        if (drum)
            pitches.insert(drum_row_pitch(song.plays[c]));
        else
            for (const PlayedNote& n : song.plays[c].notes)
                pitches.insert(n.pitch);
    }
    lane.label = (midi_used.empty() ? std::string() : "MIDI " + number_ranges(midi_used) + "  ") + part_name(part);
    if (drum)
        lane.label += " (drums)";
    lane.channels_text = output.empty() ? std::string("no channel")
                                        : (output.size() == 1 ? "channel " : "channels ") + number_ranges(output);
    if (drum) {
        // A row a drum, the lowest key at the bottom as on a pitch axis.
        for (auto it = pitches.rbegin(); it != pitches.rend(); ++it) {
            lane.rows.push_back(*it);
            lane.row_names.push_back(gm_drum_name(pitch_group_key(*it)));
        }
        // Three rows give 26 + 3 * 8 + 4 = 54 pixels.
        lane.height = kDrumRowsTop + lane.rows.size() * kSvgDrumRow + kLanePadding;
    } else {
        lane.low = pitches.empty() ? 0 : *pitches.begin();
        lane.high = pitches.empty() ? 0 : *pitches.rbegin();
        // An octave from 60 to 71 takes 12 * 3 + 8 = 44 pixels; a single pitch would take 11 and
        // is raised to 28.
        lane.height = std::max(kMinLane, (lane.high - lane.low + 1) * kSvgSemitone + 2 * kLanePadding);
    }
    return lane;
}

// Each drum row named once, with the PCM file of its voice when it has one.
void name_drum_rows(const FmSong& song, SvgLane& lane)
{
    for (std::size_t c : lane.channels) {
        const NoteVoice voice = first_voice(song.plays[c]);
        const std::string pcm = voice.pcm >= 0 ? pcm_name(song.header, static_cast<std::uint8_t>(voice.pcm)) : "";
        // The row is always found, because make_lane added this same pitch for each channel of the
        // lane. The index below relies on that.
        const auto row = std::find(lane.rows.begin(), lane.rows.end(), drum_row_pitch(song.plays[c]));
        std::string& name = lane.row_names[static_cast<std::size_t>(row - lane.rows.begin())];
        // Several channels can share a row; the parenthesis shows that the row already has its
        // file name, so the first channel with one wins.
        if (!pcm.empty() && name.find('(') == std::string::npos)
            name += " (" + pcm + ")";
    }
}

// Sorts the channels into melodic and drum lists by part, then stacks the lanes part by part,
// melodic above drums. It adds to lanes_height and the lists, so it must start from a fresh
// layout.
void lay_out_lanes(SvgLayout& layout, const FmSong& song, const VoiceMap& voices, const RollMarks* marks)
{
    const std::vector<ChannelPart> parts = channel_parts(song.plays);
    const std::vector<int> midi = midi_channels(song, voices);
    // Takes the last channel's part as the highest, which holds as long as part numbers do not
    // fall from one channel to the next.
    const std::size_t part_count = parts.empty() ? 0 : parts.back().part + 1;
    std::vector<PartMarks> part_marks(part_count);
    if (marks)
        for (const std::vector<RollNote>* list : {&marks->dropped, &marks->moved, &marks->folded})
            add_marks(*list, parts, part_marks);
    std::vector<std::vector<std::size_t>> melodic(part_count), drums(part_count);
    std::vector<std::size_t> first_channel(part_count, 0);
    // Going backwards, the lowest channel of each part is written last and stays: parts 0, 0, 1
    // give first channels 0 and 2.
    for (std::size_t c = song.plays.size(); c-- > 0;)
        first_channel[parts[c].part] = c;
    for (std::size_t c = 0; c < song.plays.size(); ++c) {
        layout.part_of_channel.push_back(parts[c].part);
        if (!song.plays[c].notes.empty())
            (song.plays[c].drum ? drums : melodic)[parts[c].part].push_back(c);
    }
    layout.part_lanes.assign(part_count, {-1, -1});
    for (std::size_t p = 0; p < part_count; ++p) {
        const ChannelPart& part = parts[first_channel[p]];
        for (int kind = 0; kind < 2; ++kind) {
            const std::vector<std::size_t>& channels = kind ? drums[p] : melodic[p];
            // Marks alone are enough for a lane: when the file dropped all notes of a part, they
            // still need a place.
            if (channels.empty() && part_marks[p].pitches[kind].empty())
                continue;
            SvgLane lane = make_lane(song, midi, channels, part_marks[p].pitches[kind], kind == 1, part);
            if (lane.drum)
                name_drum_rows(song, lane);
            // The height so far is the new lane's top, so this has to come before the lane's own
            // height is added. Likewise its index is noted before it is pushed.
            lane.top = layout.lanes_height;
            layout.lanes_height += lane.height;
            (kind ? layout.part_lanes[p].second : layout.part_lanes[p].first) = static_cast<int>(layout.lanes.size());
            layout.lanes.push_back(std::move(lane));
        }
        if (layout.part_lanes[p].first < 0 && layout.part_lanes[p].second < 0)
            layout.silent.push_back(std::to_string(first_channel[p] + 1) + " " + part_name(part));
    }
}

void lay_out_systems(SvgLayout& layout, std::uint64_t end)
{
    const std::size_t bars = layout.bars.size();
    // Up to 1200 bars keep 8 to a system. With 2000 bars the rounded-up division gives 14, which
    // makes 143 systems.
    const std::size_t per_system = std::max(kSvgBarsPerSystem, (bars + kSvgMaxSystems - 1) / kSvgMaxSystems);
    // Starts at 1 so that the scale below never divides by zero.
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
        top += layout.marker_rows + kSvgBarNumbers + layout.lanes_height + kSvgSystemGap;
        layout.systems.push_back(s);
    }
    // The longest system fills the whole timeline and sets the scale for all, so equal times have
    // equal widths everywhere on the page.
    layout.per_tick = kSvgTimelineWidth / static_cast<double>(longest);
    layout.height = top + kSvgMargin;
}
}

// Uses the drum pitch of the channel's first voice, or its first note's pitch when that is
// negative, or 0 for a channel without notes.
int drum_row_pitch(const ChannelPlayback& play)
{
    const NoteVoice voice = first_voice(play);
    if (voice.drum_pitch >= 0)
        return voice.drum_pitch;
    return play.notes.empty() ? 0 : play.notes.front().pitch;
}

SvgLayout layout_piano_roll(const FmSong& song, const VoiceMap& voices, const RollMarks* marks, std::uint64_t end,
                            double top)
{
    SvgLayout layout;
    layout.top = top;
    layout.marker_rows = marks && !marks->labels.empty() ? kSvgMarkerRows : 0.0;
    lay_out_lanes(layout, song, voices, marks);
    // Far longer music than a song would be drawn with fewer bar lines (each
    // still numbered as its bar), so the page has at most kSvgMaxSystems.
    layout.bars = bar_lines(build_bar_map(song.plays), end, end / (kSvgMaxSystems * kSvgBarsPerSystem));
    lay_out_systems(layout, end);
    return layout;
}

double lanes_top(const SvgLayout& layout, const SvgSystem& system)
{
    return system.top + layout.marker_rows + kSvgBarNumbers;
}

double pitch_offset(const SvgLane& lane, int pitch)
{
    if (lane.drum) {
        const auto row = std::find(lane.rows.begin(), lane.rows.end(), pitch);
        if (row == lane.rows.end())
            return -1.0;
        // The middle of the row: row 1 lies at 26 + 1.5 * 8 = 38.
        return kDrumRowsTop + (static_cast<double>(row - lane.rows.begin()) + 0.5) * kSvgDrumRow;
    }
    // Highest at the top; a lane taller than its range centres it.
    const double spare = lane.height - 2 * kLanePadding - (lane.high - lane.low + 1) * kSvgSemitone;
    // For a lane holding only pitch 60, 28 pixels high, spare is 28 - 8 - 3 = 17 and the offset 4
    // + 8.5 + 1.5 = 14, its middle. A pitch outside low to high is not refused and can fall
    // outside the lane.
    return kLanePadding + spare / 2 + (lane.high - pitch + 0.5) * kSvgSemitone;
}

// The pointer leads into layout.lanes, so it holds only while the layout lives and its lanes are
// not changed.
const SvgLane* lane_for(const SvgLayout& layout, std::size_t channel, bool drum)
{
    if (channel >= layout.part_of_channel.size())
        return nullptr;
    const std::pair<int, int>& lanes = layout.part_lanes[layout.part_of_channel[channel]];
    const int lane = drum ? lanes.second : lanes.first;
    return lane < 0 ? nullptr : &layout.lanes[static_cast<std::size_t>(lane)];
}
