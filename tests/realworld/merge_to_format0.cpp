// merge_to_format0 IN.mid OUT.mid: writes the tracks of a format 1 file as
// one format 0 track, for the converter's format 0 path on real music.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "smf_write/smf_write.h"
#include "support/run_program.h"
#include "support/smf_tracks.h"

namespace {
// One track with every event of every track in time order (events at the
// same time in track order), running status not used, one end of track at
// the latest end.
Bytes merge_to_format0(const SmfSong& song)
{
    std::vector<SmfEvent> all;
    std::uint32_t end = 0;
    for (const SmfTrack& t : song.tracks) {
        all.insert(all.end(), t.events.begin(), t.events.end());
        end = std::max(end, t.end_time);
    }
    std::stable_sort(all.begin(), all.end(), [](const SmfEvent& a, const SmfEvent& b) { return a.time < b.time; });
    Bytes track;
    std::uint32_t time = 0;
    for (const SmfEvent& e : all) {
        put_event(track, e.time - time, e.data);
        time = e.time;
    }
    put_end_event(track, end - time);
    return smf_file(0, song.division, {track});
}
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: merge_to_format0 IN.mid OUT.mid\n");
        return 2;
    }
    try {
        Bytes merged = merge_to_format0(read_smf(read_file_bytes(argv[1])));
        std::FILE* out = std::fopen(argv[2], "wb");
        if (!out || std::fwrite(merged.data(), 1, merged.size(), out) != merged.size()) {
            std::fprintf(stderr, "merge_to_format0: cannot write %s\n", argv[2]);
            return 1;
        }
        return std::fclose(out) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "merge_to_format0: %s: %s\n", argv[1], e.what());
        return 1;
    }
}
