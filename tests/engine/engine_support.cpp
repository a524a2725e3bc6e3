/*
 * Runs conversions in memory with a small configuration and fixed settings, and supplies the
 * helpers that tests use to build songs and inspect results. Settings go into the state before the
 * header and then the song are written, with console output captured throughout. A fatal exit ends
 * the run but still hands back the state reached so far.
 */
#include "engine_support.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/message_log.h"
#include "engine/track_loop.h"
#include "support/console_capture.h"

Configuration test_config()
{
    Configuration config;
    ProgramRow& piano = config.programs.rows[0];
    piano.pcm_number = 5;
    piano.envelope = 2;
    piano.octave = 1;
    config.pcm_files.name[5] = "piano.pcm";
    return config;
}

ConversionSettings plain_settings()
{
    ConversionSettings settings;
    settings.reverb = 0;
    settings.chorus_level = 0;
    settings.chorus_second = 4;
    return settings;
}

std::unique_ptr<Conversion> convert_keeping_state(const Configuration& config, const Bytes& smf,
                                                  std::string& console)
{
    auto cv = conversion_over(smf, config);
    apply_settings(cv->state, plain_settings());
    ConsoleCapture capture;
    try {
        write_header(cv->out, cv->layout);
        convert_song(*cv);
    } catch (const FatalExit&) {
        // The marker follows whatever was printed before the exit, so a test can tell an aborted
        // run from a complete one.
        capture.text += "<fatal>";
    }
    // Appended, so one string can collect several runs.
    console += capture.text;
    return cv;
}

std::string progress(int number, const TrackBuilder& track)
{
    char line[64];
    std::snprintf(line, sizeof line, "trk %2d [%5ld] ", number, static_cast<long>(track.bytes.size()));
    return line;
}

Bytes file_of(const std::vector<TrackBuilder>& tracks, int division)
{
    return smf_file(1, division, tracks);
}

Bytes slice(const Bytes& image, std::size_t offset, std::size_t count)
{
    // A range running past the end is cut short: offset 8, count 5 of 10 bytes gives two bytes.
    if (offset >= image.size())
        return {};
    std::size_t end = offset + count < image.size() ? offset + count : image.size();
    return Bytes(image.begin() + static_cast<long>(offset), image.begin() + static_cast<long>(end));
}

void expect_drum_rule_kept(const ConverterState& state, const std::string& context)
{
    // Starts below and ends above the 16 MIDI channels, so out-of-range numbers must agree too.
    for (int channel = -1; channel <= 40; ++channel)
        EXPECT_EQ(is_drum_channel(state, channel), midi::is_drum_part(channel, state.drum_track, state.rhythm_channels))
            << "channel " << channel << ", " << context;
}
