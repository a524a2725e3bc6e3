/*
 * Checks the configuration against what the song and the output really use. Programs and drum keys
 * are taken from the song's notes and hits, PCM numbers from the output's channels, and each gap
 * is added to report.configuration once, however often it is met. The advice later reads the
 * program and drum fields set here.
 */
#include "compare/config_check.h"

#include <set>

namespace {
void unlisted_programs(CompareContext& cx)
{
    std::set<int> seen;
    for (const SongTrack& track : cx.song.tracks)
        for (const MelodicNote& n : track.notes) {
            // The range tests come first because they guard the index into the table. Only an
            // unlisted program enters the set, so the finding points to the first note met that
            // plays it.
            if (n.program_on < 0 || n.program_on >= kProgramRows ||
                cx.config->programs.listed[static_cast<std::size_t>(n.program_on)] || !seen.insert(n.program_on).second)
                continue;
            Finding f;
            f.place = place_of(cx, track, n.channel, n.start);
            f.program = n.program_on;
            f.what = "program " + std::to_string(n.program_on) + " is not listed (it plays PCM 0, envelope 0, an octave lower)";
            cx.report.configuration.add(f);
        }
}

void unlisted_drum_keys(CompareContext& cx)
{
    std::set<std::pair<int, int>> seen;
    for (const SongTrack& track : cx.song.tracks)
        for (const DrumHit& h : track.hits) {
            const int set = drum_set_for_program(*cx.config, h.program);
            const DrumSet& drums = cx.config->drums.sets[static_cast<std::size_t>(set)];
            // The pair of set and key is remembered, so a key without a row in two drum sets gives
            // two findings. Keys past the table's rows are passed over before it is indexed.
            if (h.key >= kDrumKeyRows || drums.listed[static_cast<std::size_t>(h.key)] || !seen.insert({set, h.key}).second)
                continue;
            Finding f;
            f.place = place_of(cx, track, h.channel, h.start);
            f.key = h.key;
            f.drum = true;
            f.program = h.program;
            f.what = "drum key " + std::to_string(h.key) + " has no row in drum set " + std::to_string(set);
            cx.report.configuration.add(f);
        }
}

void unnamed_pcm_numbers(CompareContext& cx)
{
    // The set merges the numbers of all channels, so a PCM shared by several is reported once, in
    // ascending order.
    std::set<int> numbers;
    for (const OutputChannel& c : cx.output.channels)
        numbers.insert(c.pcm_numbers.begin(), c.pcm_numbers.end());
    for (int n : numbers) {
        if (!cx.config->pcm_files.name[static_cast<std::size_t>(n)].empty())
            continue;
        Finding f;
        f.what = "PCM " + std::to_string(n) + " has no file name";
        cx.report.configuration.add(f);
    }
}
}

void check_configuration(CompareContext& cx)
{
    // The three checks below use cx.config without testing it. Without a configuration
    // config_checked is not set here, which tells "not checked" from "nothing found".
    if (!cx.config)
        return;
    cx.report.config_checked = true;
    unlisted_programs(cx);
    unlisted_drum_keys(cx);
    unnamed_pcm_numbers(cx);
}
