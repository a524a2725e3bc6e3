// rzkdump --wav on arbitrary .fm bytes: the MIDI rendering (with the example
// configuration when the first byte is odd, without it otherwise) played by
// the synthesizer for at most half a second of samples. A file that cannot
// be rendered is refused with FmError; a rendering of the exported music
// must never fail, and what it writes must be a whole WAV file whose sizes
// agree with its samples, never clipped at the gain it chose itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/synth.h"
#include "audio/wav_render.h"
#include "audio/wav_writer.h"
#include "example_configuration.h"
#include "preview_config.h"
#include "rzk/midi_export.h"

namespace {
AudioSynth* synthesizer()
{
    static AudioSynth* synth = [] {
        SynthFailure failure;
        AudioSynth* s = open_synth(OSTREL_FUZZ_SOUNDFONT, kWavSampleRate, failure);
        if (!s) {
            std::fprintf(stderr, "fuzz_fm_wav: the SoundFont %s cannot be loaded: %s\n", OSTREL_FUZZ_SOUNDFONT,
                         failure.detail.c_str());
            std::abort();
        }
        return s;
    }();
    return synth;
}

const VoiceMap& example_voices()
{
    static const VoiceMap voices = voice_map_of(load_example_configuration());
    return voices;
}

std::uint32_t le32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool configured = data[0] & 1;
    const FmBytes file(data + 1, data + size);
    FmBytes midi;
    try {
        midi = export_midi(file, configured ? example_voices() : VoiceMap());
    } catch (const FmError&) {
        return 0;
    }
    std::string wav;
    WavRequest request;
    request.frame_limit = kWavSampleRate / 2;
    request.write = [&wav](const std::string& bytes) {
        wav += bytes;
        return true;
    };
    // One synthesizer for every pass of every input: loaded once, reset at
    // the start of each pass.
    SynthSource synths;
    synths.open = synthesizer;
    synths.give_back = [](AudioSynth*) {};
    const WavSummary summary = render_wav(synths, midi, request);
    if (!summary.error.empty()) {
        std::fprintf(stderr, "fuzz_fm_wav: %s\n", summary.error.c_str());
        std::abort();
    }
    if (summary.frames > request.frame_limit || wav.size() != kWavHeaderSize + summary.frames * kWavBytesPerFrame ||
        wav.compare(0, 4, "RIFF") != 0 || le32(wav, 4) != wav.size() - 8 || le32(wav, 40) != wav.size() - 44)
        std::abort();
    if (summary.clipped != 0)
        std::abort();
    return 0;
}
