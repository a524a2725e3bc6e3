// The synthesizer's own player reads the MIDI bytes from memory and is
// driven by the samples the synthesizer writes, so no audio driver and no
// clock are involved.
#include "audio/midi_render.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "audio/wav_writer.h"

namespace {
constexpr int kBlockFrames = 512;

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerDeleter {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

// The library reports through its own log on standard error; the caller
// reports failures instead.
void quiet_library_log()
{
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
}

std::unique_ptr<fluid_settings_t, SettingsDeleter> offline_settings()
{
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings)
        return settings;
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kWavSampleRate);
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    // Rendering alone needs no locked memory and no extra threads.
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
    return settings;
}

bool silent(const std::int16_t* samples, std::size_t count)
{
    return std::all_of(samples, samples + count, [](std::int16_t s) { return std::abs(s) <= kSilenceLevel; });
}

struct Renderer {
    fluid_synth_t* synth;
    AudioRendering& out;
    std::int16_t block[kBlockFrames * kWavChannels] = {};
    std::uint64_t frames = 0;

    bool write_block()
    {
        if (fluid_synth_write_s16(synth, kBlockFrames, block, 0, 2, block, 1, 2) != FLUID_OK)
            return false;
        append_wav_frames(out.wav, block, kBlockFrames);
        frames += kBlockFrames;
        return true;
    }
    double seconds() const { return static_cast<double>(frames) / kWavSampleRate; }
};

// The player reads its file at its first step, so its length is known only
// after the first block. It would go on for a grace time of its own after the
// last event; the music ends at the file's last tick instead, and the release
// after it lasts until the sound falls silent.
bool music_playing(fluid_player_t* player)
{
    return fluid_player_get_status(player) == FLUID_PLAYER_PLAYING &&
           fluid_player_get_current_tick(player) < fluid_player_get_total_ticks(player);
}

std::string play(fluid_synth_t* synth, fluid_player_t* player, double max_seconds, AudioRendering& out)
{
    if (fluid_player_play(player) != FLUID_OK)
        return "the MIDI rendering cannot be played";
    Renderer r{synth, out};
    begin_wav(out.wav);
    do {
        if (r.seconds() > max_seconds)
            return "the music lasts more than " + std::to_string(static_cast<long>(max_seconds / 60)) +
                   " minutes, longer than a WAV rendering may";
        if (!r.write_block())
            return "the synthesizer failed";
    } while (music_playing(player));
    out.music_seconds = r.seconds();
    const double release_end = r.seconds() + kMaxReleaseSeconds;
    while (r.seconds() < release_end && !silent(r.block, sizeof r.block / sizeof r.block[0]))
        if (!r.write_block())
            return "the synthesizer failed";
    finish_wav(out.wav);
    out.seconds = r.seconds();
    return std::string();
}
}

std::string midi_rendering_unavailable()
{
    return std::string();
}

AudioRendering render_midi_to_wav(const std::vector<std::uint8_t>& midi, const std::string& soundfont,
                                  double max_seconds)
{
    AudioRendering out;
    quiet_library_log();
    auto settings = offline_settings();
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(settings ? new_fluid_synth(settings.get()) : nullptr);
    if (!synth) {
        out.error = "the synthesizer cannot be started";
        return out;
    }
    if (fluid_synth_sfload(synth.get(), soundfont.c_str(), 1) == FLUID_FAILED) {
        out.error = "the SoundFont " + soundfont + " cannot be loaded";
        return out;
    }
    std::unique_ptr<fluid_player_t, PlayerDeleter> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK) {
        out.error = "the MIDI rendering cannot be read by the synthesizer";
        return out;
    }
    out.error = play(synth.get(), player.get(), max_seconds, out);
    if (!out.error.empty())
        out.wav.clear();
    return out;
}
