#include "audio/synth.h"

#include <fluidsynth.h>
#include <glib.h>

#include <cstring>

struct AudioSynth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
};

namespace {
bool says_out_of_memory(const std::string& log)
{
    return log.find("Out of memory") != std::string::npos || log.find("out of memory") != std::string::npos;
}

// The library reports through a log of its own, never printed: the first
// error says why, the others that follow from it; an exhausted memory is
// noted whenever it comes.
void keep_message(int, const char* message, void* data)
{
    std::string& log = *static_cast<std::string*>(data);
    const std::string text = message;
    if (log.empty() || (says_out_of_memory(text) && !says_out_of_memory(log)))
        log = text;
}

// The library's SoundFont loaders log through GLib as well.
void keep_glib_message(const gchar*, GLogLevelFlags level, const gchar* message, gpointer data)
{
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL))
        keep_message(0, message, data);
}

void route_library_log(std::string* log)
{
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, log && level <= FLUID_ERR ? keep_message : nullptr, log);
    if (log)
        g_log_set_default_handler(keep_glib_message, log);
    else
        g_log_set_default_handler(g_log_default_handler, nullptr);
}

}

std::string synthesis_unavailable()
{
    return std::string();
}

AudioSynth* open_synth(const std::string& soundfont, std::uint32_t sample_rate, SynthFailure& failure)
{
    failure = SynthFailure();
    route_library_log(&failure.detail);
    AudioSynth* s = new AudioSynth;
    s->settings = new_fluid_settings();
    if (s->settings) {
        fluid_settings_setnum(s->settings, "synth.sample-rate", sample_rate);
        // Rendering alone needs no locked memory and no extra threads.
        fluid_settings_setint(s->settings, "synth.lock-memory", 0);
        fluid_settings_setint(s->settings, "synth.cpu-cores", 1);
        // The converter's files play up to 256 notes at once.
        fluid_settings_setint(s->settings, "synth.polyphony", 1024);
        s->synth = new_fluid_synth(s->settings);
    }
    const bool loaded = s->synth && fluid_synth_sfload(s->synth, soundfont.c_str(), 1) != FLUID_FAILED;
    route_library_log(nullptr);
    if (loaded)
        return s;
    failure.out_of_memory = !s->synth || says_out_of_memory(failure.detail);
    close_synth(s);
    return nullptr;
}

void close_synth(AudioSynth* s)
{
    if (!s)
        return;
    if (s->synth)
        delete_fluid_synth(s->synth);
    if (s->settings)
        delete_fluid_settings(s->settings);
    delete s;
}

void reset_synth(AudioSynth* s)
{
    fluid_synth_system_reset(s->synth);
}

void send_event(AudioSynth* s, const ScheduledEvent& e)
{
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s->synth, channel, e.data1); break;
    case 0x90:
        if (e.data2 == 0)
            fluid_synth_noteoff(s->synth, channel, e.data1);
        else
            fluid_synth_noteon(s->synth, channel, e.data1, e.data2);
        break;
    case 0xA0: fluid_synth_key_pressure(s->synth, channel, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(s->synth, channel, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(s->synth, channel, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(s->synth, channel, e.data1); break;
    case 0xE0: fluid_synth_pitch_bend(s->synth, channel, e.data1 | e.data2 << 7); break;
    default: break;
    }
}

bool render_frames(AudioSynth* s, std::size_t frames, float* left, float* right)
{
    return fluid_synth_write_float(s->synth, static_cast<int>(frames), left, 0, 1, right, 0, 1) == FLUID_OK;
}
