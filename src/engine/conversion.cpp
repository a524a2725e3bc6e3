/*
 * Loads the run's switches into the state and keeps derived values in step with their sources: the
 * drum channel mask, and the key shift, level offset and drum set that follow from the track's
 * program.
 */
#include "engine/conversion.h"

#include "base/message_log.h"

void apply_settings(ConverterState& state, const ConversionSettings& settings)
{
    state.reverb = settings.reverb;
    state.chorus_level = settings.chorus_level;
    // The two rows add up to the setting, the first taking the odd unit: 5 gives 3 and 2.
    state.chorus_rows = {static_cast<std::int16_t>(settings.chorus_second - settings.chorus_second / 2),
                         static_cast<std::int16_t>(settings.chorus_second / 2)};
    state.main_volume = settings.main_volume;
    state.drum_volume = settings.drum_volume;
}

void refresh_drum_channels(ConverterState& state)
{
    state.drum_channels = midi::drum_part_mask(state.drum_track, state.rhythm_channels);
}

std::int16_t latch_track_program(Conversion& cv)
{
    ConverterState& st = cv.state;
    // Once latched, the program stays even if the track moves to another MIDI channel, until a
    // program change or the next track.
    if (st.track_program == kNoTrackProgram)
        set_track_program(cv, cv.channels.channel[static_cast<std::size_t>(st.midi_channel)].program);
    return st.track_program;
}

void set_track_program(Conversion& cv, std::int16_t program)
{
    const ProgramRow& row = program_row(cv.config, program);
    cv.state.track_program = program;
    cv.state.track_key_shift = midi::octave_shift(row.octave);
    cv.state.track_level_offset = row.level_offset;
    cv.state.track_drum_set = static_cast<std::int16_t>(drum_set_for_program(cv.config, program));
}

void mark_pcm_used(ConverterState& state, int pcm_number)
{
    // The configuration reader refuses PCM numbers outside the table.
    if (pcm_number >= 0 && pcm_number < kPcmNumbers)
        state.pcm_used[static_cast<std::size_t>(pcm_number)] = 1;
}
