// Built without the synthesizer library: nothing can be synthesized, and
// synthesis_unavailable says how to get it.
#include "audio/synth.h"

struct AudioSynth {};

std::string synthesis_unavailable()
{
    return "this rzkdump was built without libfluidsynth, which renders the audio; install it (on Debian: "
           "apt-get install libfluidsynth-dev pkg-config) and build rzkdump again";
}

AudioSynth* open_synth(const std::string&, std::uint32_t, SynthFailure& failure)
{
    failure = SynthFailure();
    failure.detail = synthesis_unavailable();
    return nullptr;
}

void close_synth(AudioSynth*) {}
void reset_synth(AudioSynth*) {}
void send_event(AudioSynth*, const ScheduledEvent&) {}
bool render_frames(AudioSynth*, std::size_t, float*, float*)
{
    return false;
}
