/*
 * Reads the song and the .fm file, decides which output channels belong to which track, and then
 * matches the two sides track by track. The matchers mark the played notes they can explain in
 * TrackOutput::accounted, and the notes left unmarked are reported as unexplained. The checks on
 * the whole song follow, and the advice comes last because it is drawn from the findings. All
 * these steps share one CompareContext and write into its report.
 */
#include "compare/compare.h"

#include <algorithm>

#include "compare/advice.h"
#include "compare/compare_context.h"
#include "compare/compare_error.h"
#include "compare/config_check.h"
#include "compare/drum_match.h"
#include "compare/grid.h"
#include "compare/melodic_match.h"
#include "compare/octaves.h"
#include "compare/room_check.h"
#include "compare/tempo_check.h"
#include "output/format_limits.h"

namespace {
// Asked both for the walk of the song and for the report's header, so that the two go by the same
// answer.
bool pedal_applied(const CompareInput& input)
{
    return input.config != nullptr && sustain_applied(*input.config);
}

SongData read_song(const CompareInput& input)
{
    SmfReader reader;
    reader_use_bytes(reader, input.song);
    try {
        return walk_song(reader, WalkOptions{pedal_applied(input)});
    } catch (const CompareError& e) {
        // The path is put in front here, so that the message tells which of the two input files
        // failed.
        throw CompareError(input.song_path + ": " + e.what());
    }
}

OutputFile read_fm(const CompareInput& input)
{
    try {
        return read_output(input.fm);
    } catch (const CompareError& e) {
        throw CompareError(input.fm_path + ": " + e.what());
    }
}

std::vector<TrackOutput> track_outputs(const SongData& song, const OutputFile& output, const TrackChannels& assignment)
{
    std::vector<TrackOutput> outputs(song.tracks.size());
    for (std::size_t t = 0; t < song.tracks.size(); ++t)
        for (int c : assignment.of_track[t]) {
            const OutputChannel& channel = output.channels[static_cast<std::size_t>(c)];
            // Pointers into output.channels are kept, so the output must outlive this list and its
            // channels must not move.
            outputs[t].channels.push_back(&channel);
            outputs[t].accounted.emplace_back(channel.notes.size(), false);
        }
    return outputs;
}

// Notes of a track's channels that no note or hit of the song accounts for.
void report_extra_notes(CompareContext& cx, std::size_t t, const TrackOutput& out)
{
    const SongTrack& track = cx.song.tracks[t];
    for (std::size_t c = 0; c < out.channels.size(); ++c)
        for (std::size_t i = 0; i < out.channels[c]->notes.size(); ++i) {
            if (out.accounted[c][i])
                continue;
            const PlayedNote& n = out.channels[c]->notes[i];
            Finding f;
            // The played start is turned back into song ticks, its fraction dropped: a start of
            // kTicksPerQuarter becomes one division. MIDI channel 0 is passed because no note of
            // the song, and so no MIDI channel, belongs to it.
            f.place = place_of(cx, track, 0, static_cast<std::int64_t>(n.start) * division_of(cx) / fm_limits::kTicksPerQuarter);
            f.what = "output channel " + std::to_string(out.channels[c]->index) + " plays note byte " +
                     std::to_string(n.pitch) + ", which no note of the song asks for";
            cx.report.unexplained.add(f);
        }
}

void report_unassigned(CompareContext& cx)
{
    for (int c : cx.assignment.unassigned) {
        Finding f;
        // Channels are counted from 0 in the assignment and from 1 in the text. The place stays
        // unset, as no track owns the channel.
        f.what = "output channel " + std::to_string(c + 1) + " belongs to no track of the song";
        cx.report.unexplained.add(f);
    }
}

// The song's markers in time order, for the piano roll.
void copy_markers(CompareContext& cx)
{
    // The song is const, so a copy is sorted. Markers at the same tick keep their order, and at
    // most kListedFindings of them reach the report.
    std::vector<SongData::Marker> sorted = cx.song.markers;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SongData::Marker& a, const SongData::Marker& b) { return a.tick < b.tick; });
    for (std::size_t i = 0; i < sorted.size() && i < kListedFindings; ++i)
        cx.report.markers.push_back({grid_time(sorted[i].tick, division_of(cx)), sorted[i].text, sorted[i].cue});
}

void fill_header(ComparisonReport& r, const CompareInput& input, const SongData& song, const OutputFile& output)
{
    r.song_path = input.song_path;
    r.format = song.layout.format;
    r.song_tracks = song.file_tracks;
    r.converted_tracks = static_cast<int>(song.tracks.size());
    r.division = song.layout.division;
    r.fm_path = input.fm_path;
    r.channels = static_cast<int>(output.channels.size());
    r.fm_bytes = static_cast<long>(output.size);
    r.config_path = input.config_path;
    r.pedal_applied = pedal_applied(input);
}

// Findings in the song's order: by track, then by time.
void sort_findings(std::vector<Finding>& list)
{
    // Matching adds a track's drum hits before its melodic notes, so time order has to be
    // restored. Findings at the same track and tick keep the order in which they were added.
    std::stable_sort(list.begin(), list.end(), [](const Finding& a, const Finding& b) {
        return a.place.track != b.place.track ? a.place.track < b.place.track : a.place.tick < b.place.tick;
    });
}

void copy_ignored(CompareContext& cx)
{
    for (const IgnoredKind& k : cx.song.ignored) {
        SongTrack where;
        where.number = k.track;
        cx.report.ignored.push_back({k.kind, k.count, place_of(cx, where, k.channel, k.tick)});
    }
}
}

ComparisonReport compare_song(const CompareInput& input)
{
    const SongData song = read_song(input);
    const OutputFile output = read_fm(input);
    const TrackChannels assignment = assign_channels(song, output);
    ComparisonReport report;
    fill_header(report, input, song, output);
    // The context refers to the local report, so whatever the checks add through it is in the
    // value returned.
    CompareContext cx{song, output, assignment, input.config, {}, report};
    std::vector<TrackOutput> outputs = track_outputs(song, output, assignment);
    cx.octave = program_octaves(cx, outputs);
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        match_drum_hits(cx, t, outputs[t]);
        match_melodic_notes(cx, t, outputs[t]);
        // Extra notes can be told only after both matchers have marked theirs.
        report_extra_notes(cx, t, outputs[t]);
    }
    // Sorting comes before the unassigned channels are added, so that those findings, which have
    // no place, follow the sorted ones.
    for (FindingList* list : {&report.missing, &report.moved, &report.length, &report.folded, &report.unexplained})
        sort_findings(list->listed);
    report_unassigned(cx);
    copy_ignored(cx);
    copy_markers(cx);
    check_tempo(cx);
    check_room(cx);
    check_configuration(cx);
    give_advice(cx);
    return report;
}
