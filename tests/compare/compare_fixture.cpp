/*
 * Builds songs in memory, converts them under a small fixed configuration and compares each with
 * its image. song_of puts a conductor track ahead of tracks begun with named_track, convert_song
 * makes the image, and compare_bytes passes both to the comparison. compare_converted chains the
 * last two, handing the comparison the same configuration or none.
 */
#include "compare_fixture.h"

#include <gtest/gtest.h>

#include "support/convert.h"

Configuration fixture_config()
{
    Configuration config;
    auto program = [&](int p, int pcm, int envelope, int octave) {
        ProgramRow& row = config.programs.rows[static_cast<std::size_t>(p)];
        row.pcm_number = static_cast<std::int16_t>(pcm);
        row.envelope = static_cast<std::int16_t>(envelope);
        row.octave = static_cast<std::int16_t>(octave);
        // A row is filled and marked as listed together; programs not set here keep what
        // Configuration starts with.
        config.programs.listed[static_cast<std::size_t>(p)] = true;
    };
    program(0, 5, 2, 1);
    program(1, 6, 1, 0);
    program(2, 7, 1, 1);
    auto drum = [&](int key, int pcm) {
        DrumKeyRow& row = config.drums.sets[0].keys[static_cast<std::size_t>(key)];
        row.pcm_number = static_cast<std::int16_t>(pcm);
        row.envelope = 1;
        row.note = static_cast<std::int16_t>(key);
        row.pan = 64;
        config.drums.sets[0].listed[static_cast<std::size_t>(key)] = true;
    };
    drum(36, 9);
    drum(38, 10);
    config.pcm_files.name[5] = "piano.pcm";
    config.pcm_files.name[6] = "bass.pcm";
    config.pcm_files.name[9] = "kick.pcm";
    config.pcm_files.name[10] = "snare.pcm";
    return config;
}

ConversionSettings fixture_settings()
{
    ConversionSettings settings;
    settings.reverb = 0;
    settings.chorus_level = 0;
    return settings;
}

Bytes convert_song(const Bytes& smf, const Configuration& config)
{
    const Converted converted = convert(smf, config, fixture_settings());
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // after a failure the image is still returned.
    EXPECT_FALSE(converted.fatal) << "the conversion failed: " << converted.console;
    return converted.image;
}

ComparisonReport compare_bytes(const Bytes& smf, const Bytes& fm, const Configuration* config)
{
    CompareInput input;
    // The paths are labels; the content comes from the byte vectors.
    input.song_path = "song.mid";
    input.song = smf;
    input.fm_path = "song.fm";
    input.fm = fm;
    input.config = config;
    input.config_path = config ? "rzk.cfg" : "";
    return compare_song(input);
}

ComparisonReport compare_converted(const Bytes& smf, bool with_config)
{
    const Configuration config = fixture_config();
    return compare_bytes(smf, convert_song(smf, config), with_config ? &config : nullptr);
}

TrackBuilder named_track(const std::string& name)
{
    // The track is left open: the caller adds the events and the end.
    TrackBuilder t;
    t.meta_text(0, 0x03, name);
    return t;
}

Bytes song_of(const std::vector<TrackBuilder>& tracks)
{
    TrackBuilder conductor = named_track("Song");
    // 60000000 / 500000 microseconds gives 120 quarter notes a minute; the time signature's 2 is a
    // power of two, so 4/4.
    conductor.tempo(0, 500000).meta(0, 0x58, {4, 2, 24, 8}).end(0);
    std::vector<TrackBuilder> all = {conductor};
    all.insert(all.end(), tracks.begin(), tracks.end());
    return smf_file(1, 96, all);
}
