/*
 * Builds a table of octave shifts indexed by program, 0 to 128. With a configuration it copies
 * each row's shift; otherwise it matches song notes to output notes at the same grid time,
 * collects votes per program and keeps the most frequent shift.
 */
#include "compare/octaves.h"

#include <array>
#include <map>

#include "compare/grid.h"

std::vector<int> program_octaves(const CompareContext& cx, const std::vector<TrackOutput>& outputs)
{
    // A program that gets no votes keeps 1, the shift at which the output pitch equals the song
    // key.
    std::vector<int> octave(kPrograms + 1, 1);
    if (cx.config) {
        for (int p = 0; p <= kPrograms; ++p)
            octave[static_cast<std::size_t>(p)] = program_row(*cx.config, p).octave;
        return octave;
    }
    // Votes for the shift of each program: an output note that starts with a
    // song note, on the same pitch class, tells the shift it was written with.
    std::vector<std::map<int, long>> votes(kPrograms + 1);
    // This path needs an entry in outputs for every song track, in the same order.
    for (std::size_t t = 0; t < cx.song.tracks.size(); ++t) {
        std::map<std::uint64_t, std::vector<int>> pitches;
        for (const OutputChannel* c : outputs[t].channels)
            for (const PlayedNote& n : c->notes)
                pitches[n.start].push_back(n.pitch);
        for (const MelodicNote& n : cx.song.tracks[t].notes) {
            auto at = pitches.find(grid_time(n.start, division_of(cx)));
            if (at == pitches.end() || n.program_on < 0 || n.program_on > kPrograms)
                continue;
            for (int pitch : at->second) {
                // Key 60 has the base 48, so an output pitch of 60 gives 12 and a vote for shift
                // 1, and a pitch of 36 gives -12 and a vote for -1.
                const int shift = pitch - (n.key - 12);
                if (shift % 12 == 0) {
                    ++votes[static_cast<std::size_t>(n.program_on)][shift / 12];
                    // One vote per song note, even when a chord holds its pitch class in several
                    // octaves.
                    break;
                }
            }
        }
    }
    for (int p = 0; p <= kPrograms; ++p) {
        long best = 0;
        // The map runs from the lowest shift up and only a higher count replaces the best, so a
        // tie goes to the lowest shift.
        for (const auto& [shift, count] : votes[static_cast<std::size_t>(p)])
            if (count > best) {
                best = count;
                octave[static_cast<std::size_t>(p)] = shift;
            }
    }
    return octave;
}
