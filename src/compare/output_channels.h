// What the driver will play: every channel of the .fm file walked and played
// as the driver reads it, with what tells which track and slot it came from.
#pragma once

#include <cstdint>
#include <vector>

#include "rzk/fm_image.h"
#include "rzk/playback.h"

struct OutputChannel {
    int index = 1;                   // in the file, from 1
    std::uint32_t offset = 0;
    std::uint32_t size = 0;          // bytes of the stream, terminator included
    int track_code = -1;             // the preamble's track byte: the track number - 2, 0 for tracks 1 and 2
    bool opens_file = false;         // begins with the reverb or chorus commands of the file's first channel
    bool named = false;              // holds a text command (a track name)
    bool drum = false;
    int drum_pitch = -1;             // of its first drum voice
    std::vector<PlayedNote> notes;
    std::vector<PlayedEvent> tempi;
    std::vector<int> pcm_numbers;    // of its voice commands
    std::uint64_t end_time = 0;      // the end of its last item with a length
};

struct OutputFile {
    FmHeader header;
    std::uint32_t size = 0;
    std::vector<OutputChannel> channels;
};

// Throws CompareError for a file that is no .fm file or a channel that cannot
// be walked or played whole.
OutputFile read_output(const FmBytes& file);

// Seconds from the start at an output time, by the tempo commands of every
// channel (120 beats per minute before the first).
struct OutputTempo {
    std::vector<std::pair<std::uint64_t, std::int32_t>> points;   // time, tempo value
};
OutputTempo output_tempo(const OutputFile& file);
double output_seconds(const OutputTempo& tempo, std::uint64_t time);
std::uint64_t output_length(const OutputFile& file);
