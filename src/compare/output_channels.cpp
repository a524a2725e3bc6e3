/*
 * Turns the bytes of an .fm file into channels with their notes, tempo events and identifying
 * markers, and answers questions of time about them. read_output checks the header, then walks and
 * plays each channel in turn, and stops with a CompareError at the first one that cannot be
 * completed. output_tempo merges the channels' tempo events into one sorted list, which
 * output_seconds integrates over.
 */
#include "compare/output_channels.h"

#include <algorithm>

#include "compare/compare_error.h"
#include "rzk/channel_walk.h"
#include "rzk/song.h"

namespace {
// The track code and the drum pitch come from the first command of their kind, since -1 marks them
// as not yet found; voice numbers are collected from every voice command, repeats included.
void read_markers(const ChannelWalk& walk, OutputChannel& c)
{
    c.opens_file = !walk.items.empty() &&
                   (walk.items.front().byte == cmd::kReverb || walk.items.front().byte == cmd::kChorusBlock);
    for (const StreamItem& item : walk.items) {
        if (item.kind != ItemKind::Command)
            continue;
        if (item.byte == cmd::kTrackIndex && c.track_code < 0)
            c.track_code = item.operands[0];
        else if (item.byte == cmd::kText)
            c.named = true;
        else if (item.byte == cmd::kDrumPitch && c.drum_pitch < 0)
            c.drum_pitch = item.operands[0];
        else if (item.byte == cmd::kVoice)
            c.pcm_numbers.push_back(item.operands[0]);
    }
}
}

OutputFile read_output(const FmBytes& file)
{
    OutputFile out;
    // The size is tested first so that the comparison does not read past the end of a very short
    // file.
    if (file.size() < 4 || !std::equal(std::begin(fm_layout::kMagic), std::end(fm_layout::kMagic), file.begin()))
        throw CompareError("not an .fm file (it does not begin with RZKM)");
    try {
        out.header = read_fm_header(file);
    } catch (const FmError& e) {
        throw CompareError(std::string("not an .fm file: ") + e.what());
    }
    out.size = static_cast<std::uint32_t>(file.size());
    // One budget serves all channels, so what it limits is the playback of the whole file, not of
    // each channel.
    PlaybackBudget budget;
    ChannelWalk walk;
    for (std::uint32_t start : out.header.channel_starts) {
        OutputChannel c;
        c.index = static_cast<int>(out.channels.size()) + 1;
        c.offset = start;
        walk_channel(file, start, walk);
        const std::string who = "output channel " + std::to_string(c.index) + " at " + std::to_string(start) + ": ";
        // The walk must have reached its terminator before its end is used for the size below.
        if (!walk.terminated)
            throw CompareError(who + walk.error);
        c.size = walk.end - start;
        read_markers(walk, c);
        ChannelPlayback play = play_channel(walk, PlaybackKeeps::Everything, budget);
        if (!play.error.empty())
            throw CompareError(who + play.error);
        c.drum = play.drum;
        c.end_time = play.end_time;
        // A playback's notes grow by doubling; a million of them would keep
        // half as much again unused for the whole comparison.
        c.notes = std::move(play.notes);
        c.notes.shrink_to_fit();
        for (const PlayedEvent& e : play.events)
            if (e.kind == PlayedKind::Tempo)
                c.tempi.push_back(e);
        out.channels.push_back(std::move(c));
    }
    return out;
}

OutputTempo output_tempo(const OutputFile& file)
{
    OutputTempo t;
    for (const OutputChannel& c : file.channels)
        for (const PlayedEvent& e : c.tempi)
            t.points.push_back({e.time, e.value});
    // A stable sort keeps events at the same time in channel order, so output_seconds lets the
    // later channel's tempo win.
    std::stable_sort(t.points.begin(), t.points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return t;
}

// Adds up the stretches between tempo points, each at the tempo in force before its end. At 120
// bpm a stretch of kTicksPerQuarter ticks adds 60 / 120 = 0.5 seconds. The points must be sorted
// by time, or the unsigned differences would wrap.
double output_seconds(const OutputTempo& tempo, std::uint64_t time)
{
    double seconds = 0;
    std::uint64_t from = 0;
    double bpm = 120.0;
    for (const auto& point : tempo.points) {
        // A change exactly at the time asked for has no stretch to act on yet.
        if (point.first >= time)
            break;
        seconds += static_cast<double>(point.first - from) * 60.0 / (bpm * fm_limits::kTicksPerQuarter);
        from = point.first;
        // A value of zero or less leaves the previous tempo in force, which also keeps the divisor
        // from becoming zero.
        if (point.second > 0)
            bpm = tempo_bpm(static_cast<std::uint16_t>(point.second));
    }
    return seconds + static_cast<double>(time - from) * 60.0 / (bpm * fm_limits::kTicksPerQuarter);
}

std::uint64_t output_length(const OutputFile& file)
{
    std::uint64_t length = 0;
    for (const OutputChannel& c : file.channels) {
        // A note may sound past its channel's last item, so both ends count.
        length = std::max(length, c.end_time);
        for (const PlayedNote& n : c.notes)
            length = std::max(length, n.start + n.length);
    }
    return length;
}
