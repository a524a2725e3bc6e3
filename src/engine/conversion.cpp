#include "engine/conversion.h"

void apply_settings(ConverterState& state, const ConversionSettings& settings)
{
    state.reverb = settings.reverb;
    state.chorus_level = settings.chorus_level;
    state.chorus_rows = {static_cast<std::int16_t>(settings.chorus_second - settings.chorus_second / 2),
                         static_cast<std::int16_t>(settings.chorus_second / 2)};
    state.main_volume = settings.main_volume;
    state.drum_volume = settings.drum_volume;
}

bool is_drum_channel(const ConverterState& state, int midi_channel)
{
    if (midi_channel == 10 || state.drum_track == 1)
        return true;
    for (std::int16_t rhythm : state.rhythm_channels)
        if (rhythm == midi_channel)
            return true;
    return false;
}

std::int16_t latch_track_program(Conversion& cv)
{
    ConverterState& st = cv.state;
    if (st.track_program == kNotSet)
        st.track_program = cv.channels.channel[static_cast<std::size_t>(st.midi_channel)].program;
    return st.track_program;
}
