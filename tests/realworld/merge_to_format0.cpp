// merge_to_format0 IN.mid OUT.mid: writes the tracks of a format 1 file as
// one format 0 track, for the converter's format 0 path on real music.
#include <cstdio>
#include <exception>

#include "smf_tracks.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: merge_to_format0 IN.mid OUT.mid\n");
        return 2;
    }
    try {
        SmfBytes merged = merge_to_format0(read_smf(read_bytes(argv[1])));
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
