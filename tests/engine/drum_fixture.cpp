/*
 * Builds one sparse configuration of programs, drum keys and PCM file names, and wraps track lists
 * into songs for the converter. Each helper fills one table row and narrows plain ints to the
 * 16-bit fields; rows not set here keep their defaults, which the tests use for unconfigured keys.
 */
#include "drum_fixture.h"

namespace {
void set_program(Configuration& c, int program, int pcm, int envelope)
{
    ProgramRow& row = c.programs.rows[static_cast<std::size_t>(program)];
    row.pcm_number = static_cast<std::int16_t>(pcm);
    row.envelope = static_cast<std::int16_t>(envelope);
    row.octave = 1;
}

void set_drum(Configuration& c, int set, int key, DrumKeyRow row)
{
    c.drums.sets[static_cast<std::size_t>(set)].keys[static_cast<std::size_t>(key)] = row;
}

Configuration make_configuration()
{
    Configuration c;
    set_program(c, 0, 10, 1);
    set_program(c, 5, 15, 2);
    set_program(c, 7, 17, 3);
    // Four sets are filled but only three counted, so program 24 exercises the fallback to set 0.
    c.drums.count = 3;
    c.drums.program = {0, 7, 16, 24};
    // Fields: pcm_number, envelope, note, level_offset, pan.
    set_drum(c, 0, 0, {199, 4, 0x0C, 6, 72});
    set_drum(c, 0, 35, {201, 2, 0x23, 5, 20});
    set_drum(c, 0, 36, {202, 3, 0x24, 0, 64});
    set_drum(c, 0, 38, {200, 3, 0x2E, 0, 64});
    set_drum(c, 0, 127, {203, 1, 0x5F, 0, 127});
    set_drum(c, 1, 38, {205, 1, 0x32, 0, 0});
    set_drum(c, 2, 38, {210, 1, 0x40, -10, 100});
    set_drum(c, 3, 38, {220, 1, 0x50, 0, 64});
    c.pcm_files.name[10] = "PIANO.PCM";
    c.pcm_files.name[199] = "CLAP.PCM";
    c.pcm_files.name[200] = "SNARE.PCM";
    c.pcm_files.name[201] = "KICK.PCM";
    c.pcm_files.name[210] = "SNARE2.PCM";
    return c;
}

}

const Configuration& drum_configuration()
{
    // Built on first use and shared by every caller; a test that needs another value changes its
    // own copy.
    static const Configuration config = make_configuration();
    return config;
}

Bytes song(const std::vector<TrackBuilder>& tracks)
{
    return smf_file(1, 480, tracks);
}
