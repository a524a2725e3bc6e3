// The synthesizer library is loaded when a rendering asks for it, not when
// the program starts: it brings dozens of libraries with it, and every other
// use of the program starts as fast without them. Its headers give the
// functions' types; the library found at build time gives their code.
#include "audio/synth.h"

#include <fluidsynth.h>
#include <glib.h>

#include <cstring>

#include "platform/platform.h"

namespace {
// The functions of the library that a rendering calls.
struct FluidApi {
    decltype(&new_fluid_settings) new_settings = nullptr;
    decltype(&delete_fluid_settings) delete_settings = nullptr;
    decltype(&fluid_settings_setnum) setnum = nullptr;
    decltype(&fluid_settings_setint) setint = nullptr;
    decltype(&new_fluid_synth) new_synth = nullptr;
    decltype(&delete_fluid_synth) delete_synth = nullptr;
    decltype(&fluid_synth_sfload) sfload = nullptr;
    decltype(&fluid_synth_system_reset) system_reset = nullptr;
    decltype(&fluid_synth_noteon) noteon = nullptr;
    decltype(&fluid_synth_noteoff) noteoff = nullptr;
    decltype(&fluid_synth_key_pressure) key_pressure = nullptr;
    decltype(&fluid_synth_cc) cc = nullptr;
    decltype(&fluid_synth_program_change) program_change = nullptr;
    decltype(&fluid_synth_channel_pressure) channel_pressure = nullptr;
    decltype(&fluid_synth_pitch_bend) pitch_bend = nullptr;
    decltype(&fluid_synth_write_float) write_float = nullptr;
    decltype(&fluid_set_log_function) set_log_function = nullptr;
    // GLib, which the library loads with it.
    decltype(&g_log_set_default_handler) glib_set_default_handler = nullptr;
    decltype(&g_log_default_handler) glib_default_handler = nullptr;
};

template <typename Function>
bool find(void* library, const char* name, Function& function, std::string& error)
{
    void* address = shared_library_function(library, name);
    if (!address) {
        error = std::string(OSTREL_FLUIDSYNTH_LIBRARY " has no function ") + name;
        return false;
    }
    static_assert(sizeof function == sizeof address, "a function pointer is a data pointer here");
    std::memcpy(&function, &address, sizeof address);
    return true;
}

// Loads the library (once: the system's loader keeps it) and finds its
// functions; false with `error` set when it cannot.
bool load_api(FluidApi& api, std::string& error)
{
    void* library = load_shared_library(OSTREL_FLUIDSYNTH_LIBRARY, error);
    return library && find(library, "new_fluid_settings", api.new_settings, error) &&
           find(library, "delete_fluid_settings", api.delete_settings, error) &&
           find(library, "fluid_settings_setnum", api.setnum, error) &&
           find(library, "fluid_settings_setint", api.setint, error) &&
           find(library, "new_fluid_synth", api.new_synth, error) &&
           find(library, "delete_fluid_synth", api.delete_synth, error) &&
           find(library, "fluid_synth_sfload", api.sfload, error) &&
           find(library, "fluid_synth_system_reset", api.system_reset, error) &&
           find(library, "fluid_synth_noteon", api.noteon, error) &&
           find(library, "fluid_synth_noteoff", api.noteoff, error) &&
           find(library, "fluid_synth_key_pressure", api.key_pressure, error) &&
           find(library, "fluid_synth_cc", api.cc, error) &&
           find(library, "fluid_synth_program_change", api.program_change, error) &&
           find(library, "fluid_synth_channel_pressure", api.channel_pressure, error) &&
           find(library, "fluid_synth_pitch_bend", api.pitch_bend, error) &&
           find(library, "fluid_synth_write_float", api.write_float, error) &&
           find(library, "fluid_set_log_function", api.set_log_function, error) &&
           find(library, "g_log_set_default_handler", api.glib_set_default_handler, error) &&
           find(library, "g_log_default_handler", api.glib_default_handler, error);
}
}

struct AudioSynth {
    FluidApi api;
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

void route_library_log(const FluidApi& api, std::string* log)
{
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        api.set_log_function(level, log && level <= FLUID_ERR ? keep_message : nullptr, log);
    if (log)
        api.glib_set_default_handler(keep_glib_message, log);
    else
        api.glib_set_default_handler(api.glib_default_handler, nullptr);
}

}

std::string synthesis_unavailable()
{
    FluidApi api;
    std::string error;
    if (load_api(api, error))
        return std::string();
    return "the synthesizer library cannot be loaded (" + error + "); install it (on Debian: apt-get install "
           "libfluidsynth3)";
}

AudioSynth* open_synth(const std::string& soundfont, std::uint32_t sample_rate, SynthFailure& failure)
{
    failure = SynthFailure();
    AudioSynth* s = new AudioSynth;
    if (!load_api(s->api, failure.detail)) {
        delete s;
        return nullptr;
    }
    const FluidApi& api = s->api;
    // The library loads its SoundFonts in threads of its own, which a tight
    // memory limit can keep from starting.
    keep_openmp_on_one_thread();
    route_library_log(api, &failure.detail);
    s->settings = api.new_settings();
    if (s->settings) {
        api.setnum(s->settings, "synth.sample-rate", sample_rate);
        // Rendering alone needs no locked memory and no extra threads.
        api.setint(s->settings, "synth.lock-memory", 0);
        api.setint(s->settings, "synth.cpu-cores", 1);
        // The converter's files play up to 256 notes at once.
        api.setint(s->settings, "synth.polyphony", 1024);
        s->synth = api.new_synth(s->settings);
    }
    const bool loaded = s->synth && api.sfload(s->synth, soundfont.c_str(), 1) != FLUID_FAILED;
    route_library_log(api, nullptr);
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
        s->api.delete_synth(s->synth);
    if (s->settings)
        s->api.delete_settings(s->settings);
    delete s;
}

void reset_synth(AudioSynth* s)
{
    s->api.system_reset(s->synth);
}

void send_event(AudioSynth* s, const ScheduledEvent& e)
{
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80: s->api.noteoff(s->synth, channel, e.data1); break;
    case 0x90:
        if (e.data2 == 0)
            s->api.noteoff(s->synth, channel, e.data1);
        else
            s->api.noteon(s->synth, channel, e.data1, e.data2);
        break;
    case 0xA0: s->api.key_pressure(s->synth, channel, e.data1, e.data2); break;
    case 0xB0: s->api.cc(s->synth, channel, e.data1, e.data2); break;
    case 0xC0: s->api.program_change(s->synth, channel, e.data1); break;
    case 0xD0: s->api.channel_pressure(s->synth, channel, e.data1); break;
    case 0xE0: s->api.pitch_bend(s->synth, channel, e.data1 | e.data2 << 7); break;
    default: break;
    }
}

bool render_frames(AudioSynth* s, std::size_t frames, float* left, float* right)
{
    return s->api.write_float(s->synth, static_cast<int>(frames), left, 0, 1, right, 0, 1) == FLUID_OK;
}
