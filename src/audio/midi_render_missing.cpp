// Built when the synthesizer library was not found.
#include "audio/midi_render.h"

std::string midi_rendering_unavailable()
{
    return "this rzkdump was built without libfluidsynth, which renders the audio; install it (on Debian: "
           "apt-get install libfluidsynth-dev pkg-config) and build rzkdump again";
}

// The wav stays empty and the reason goes where a failed rendering puts its own, so one check of
// the error covers both cases.
AudioRendering render_midi_to_wav(const std::vector<std::uint8_t>&, const std::string&, double)
{
    AudioRendering r;
    r.error = midi_rendering_unavailable();
    return r;
}
