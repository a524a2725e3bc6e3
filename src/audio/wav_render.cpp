/*
 * Turns MIDI bytes into WAV bytes by rendering audio in small blocks and passing each block to a
 * callable. render_wav supplies the callables, measure for the first pass and write for the
 * second. play_music goes from message to message, render_until fills the blocks between them, and
 * the callable reads the samples from the shared Pass. The first pass has to finish before the
 * second begins, because the header's sizes and the gain come from its results.
 */
#include "audio/wav_render.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/wav_writer.h"

namespace {
constexpr std::size_t kBlockFrames = 1024;
constexpr std::uint64_t kProgressFrames = 4 * kWavSampleRate;

// Where one pass stands: the synthesizer's samples of the current block.
struct Pass {
    AudioSynth* synth;
    std::uint64_t frame = 0;
    float left[kBlockFrames] = {};
    float right[kBlockFrames] = {};
};

// Renders up to `to`, handing every block to `take`; false when the
// synthesizer or `take` fails.
template <typename Take>
bool render_until(Pass& p, std::uint64_t to, Take& take)
{
    // Going from frame 0 to 2500 renders 1024, 1024 and 452 frames. A target already reached
    // renders nothing, as when several messages share one frame.
    while (p.frame < to) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, to - p.frame));
        if (!render_frames(p.synth, n, p.left, p.right))
            return false;
        p.frame += n;
        if (!take(n))
            return false;
    }
    return true;
}

// Plays the schedule's messages up to `music_end` (those at it included:
// the notes that end with the music), each at its frame;
// `error` says why when it returns false.
template <typename Take>
bool play_music(Pass& p, const std::vector<std::uint8_t>& midi, std::uint64_t music_end, Take& take,
                std::string& error)
{
    MidiSchedule schedule;
    if (!open_schedule(midi, kWavSampleRate, schedule)) {
        error = "the MIDI rendering cannot be scheduled: " + schedule.error;
        return false;
    }
    reset_synth(p.synth);
    ScheduledEvent e;
    while (next_event(schedule, e) && e.frame <= music_end) {
        // The sound up to the message's frame is rendered before the message is sent, since the
        // synthesizer applies it at once.
        if (!render_until(p, e.frame, take))
            return false;
        send_event(p.synth, e);
    }
    // next_event returns false both at the end of the music and at a broken track; only the error
    // text tells them apart.
    if (!schedule.error.empty()) {
        error = "the MIDI rendering cannot be scheduled: " + schedule.error;
        return false;
    }
    return render_until(p, music_end, take);
}

double to_db(double linear)
{
    return linear > 0 ? 20.0 * std::log10(linear) : -HUGE_VAL;
}

std::string synth_failed()
{
    return "the synthesizer failed";
}
}

WavSummary render_wav(const SynthSource& synths, const std::vector<std::uint8_t>& midi, const WavRequest& request)
{
    WavSummary out;
    std::string length_error;
    if (!schedule_length(midi, kWavSampleRate, out.music_frames, length_error)) {
        out.error = "the MIDI rendering cannot be scheduled: " + length_error;
        return out;
    }
    const std::uint64_t release = static_cast<std::uint64_t>(kMaxReleaseSeconds * kWavSampleRate);
    std::uint64_t limit = kWavMaxFrames;
    if (request.frame_limit != 0)
        limit = std::min(limit, request.frame_limit);
    // The whole music counts here, before frame_limit shortens it, together with the full 441000
    // frames of release.
    if (out.music_frames + release > kWavMaxFrames) {
        out.error = "the music lasts longer than a WAV file can hold";
        return out;
    }
    out.music_frames = std::min(out.music_frames, limit);
    const double hand_gain = request.gain_given ? std::pow(10.0, request.gain_db / 20.0) : 1.0;

    // First pass: the peak, and where the release falls silent.
    auto pass = std::make_unique<Pass>();
    pass->synth = synths.open();
    if (!pass->synth) {
        out.error = "the synthesizer cannot be started";
        return out;
    }
    double peak = 0.0;
    std::uint64_t next_report = 0;
    auto report = [&](bool writing, std::uint64_t frames) {
        if (request.progress && pass->frame >= next_report) {
            request.progress({writing, pass->frame, frames});
            next_report = pass->frame + kProgressFrames;
        }
    };
    bool block_silent = false;
    auto measure = [&](std::size_t n) {
        float block_peak = 0.0f;
        for (std::size_t i = 0; i < n; ++i)
            block_peak = std::max({block_peak, std::fabs(pass->left[i]), std::fabs(pass->right[i])});
        peak = std::max(peak, static_cast<double>(block_peak));
        // The automatic gain is unknown until this pass ends, but it can only lower the level, so
        // a block that is silent without it stays silent with it.
        block_silent = block_peak * hand_gain * 32767.0 <= kSilenceLevel;
        report(false, out.music_frames);
        return true;
    };
    if (!play_music(*pass, midi, out.music_frames, measure, out.error)) {
        if (out.error.empty())
            out.error = synth_failed();
        return out;
    }
    const std::uint64_t release_end = std::min(out.music_frames + release, limit);
    // The last block of music may have been silent, which must not cut off the release before it
    // starts.
    block_silent = false;
    while (pass->frame < release_end && !block_silent)
        if (!render_until(*pass, std::min<std::uint64_t>(pass->frame + kBlockFrames, release_end), measure)) {
            out.error = synth_failed();
            return out;
        }
    out.frames = pass->frame;
    synths.give_back(pass->synth);

    double gain = hand_gain;
    const double ceiling = std::pow(10.0, kPeakCeilingDbfs / 20.0);
    // A peak of 1.2 against the ceiling of about 0.891 gives a gain of about 0.743, or -2.58 dB. A
    // peak at or below the ceiling leaves the gain at 1: quiet music is not made louder.
    if (!request.gain_given && peak > ceiling) {
        gain = ceiling / peak;
        out.scaled = true;
    }
    out.gain_db = request.gain_given ? request.gain_db : to_db(gain);

    // Second pass: the same messages, written at the gain.
    pass = std::make_unique<Pass>();
    // The lambdas hold the pointer variable by reference, so report now reads the new Pass, whose
    // frame is back at 0.
    pass->synth = synths.open();
    if (!pass->synth) {
        out.error = "the synthesizer cannot be started";
        return out;
    }
    next_report = 0;
    std::string bytes = wav_header(out.frames);
    bool write_failed = false;
    // The peak written, which is the first pass's when each pass had a new
    // synthesizer.
    peak = 0.0;
    auto write = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            peak = std::max({peak, std::fabs(pass->left[i] * gain), std::fabs(pass->right[i] * gain)});
        out.clipped += append_wav_samples(bytes, pass->left, pass->right, n, static_cast<float>(gain));
        // Samples are gathered to spare the writer many small calls. The header waits at the front
        // of the first piece.
        if (bytes.size() >= 64 * 1024) {
            write_failed = !request.write(bytes);
            bytes.clear();
        }
        report(true, out.frames);
        return !write_failed;
    };
    bool ok = play_music(*pass, midi, out.music_frames, write, out.error) && render_until(*pass, out.frames, write);
    // What stayed below 64 KiB goes out here; for a file of no frames that is the header alone.
    if (ok && !bytes.empty()) {
        write_failed = !request.write(bytes);
        ok = !write_failed;
    }
    out.peak = peak;
    synths.give_back(pass->synth);
    if (!ok) {
        out.write_failed = write_failed;
        if (out.error.empty())
            out.error = write_failed ? "write error" : synth_failed();
    }
    return out;
}
