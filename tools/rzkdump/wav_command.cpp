/*
 * Renders a MIDI image to a WAV output in two passes of a synthesizer, and words the messages
 * about it. A WavJob carries the state from step to step: prepare_wav reads its SoundFont path and
 * leaves the MIDI bytes and an open synthesizer in it, write_wav uses these and stores the
 * summary, and wav_summary_line reads that summary. The calls therefore have to come in this
 * order. The gain and the SoundFont path are checked by functions that need no job.
 */
#include "wav_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "audio/wav_writer.h"
#include "base/text_format.h"
#include "inputs.h"

namespace {
// Fractions are cut off, not rounded: 59.9 gives 0:59. Hours appear only from 3600 seconds on, so
// 3725 gives 1:02:05.
std::string minutes_and_seconds(double seconds)
{
    const long whole = std::lround(std::floor(seconds));
    if (whole >= 3600)
        return format_text("%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    return format_text("%ld:%02ld", whole / 60, whole % 60);
}

void show_progress(const WavProgress& p)
{
    // The first pass goes on past the music into the release, which it
    // counts as the music's end.
    const std::uint64_t frames_done = std::min(p.frames_done, p.frames);
    const double done = static_cast<double>(frames_done) / kWavSampleRate;
    const double all = static_cast<double>(p.frames) / kWavSampleRate;
    // The first pass measures, the second writes: each is half the work.
    const double share = p.frames ? static_cast<double>(frames_done) / static_cast<double>(p.frames) : 1.0;
    // Half of the frames give 25% while measuring and 75% while writing. Without any frames the
    // share is 1, which avoids a division by zero.
    const int percent = static_cast<int>((share + (p.writing ? 1.0 : 0.0)) * 50.0);
    // Both words fill nine columns, so a change of pass leaves nothing of the old line behind.
    std::fprintf(stderr, "\rrzkdump: %3d%% %s %s of %s ", percent, p.writing ? "writing  " : "measuring",
                 minutes_and_seconds(done).c_str(), minutes_and_seconds(all).c_str());
    std::fflush(stderr);
}
}

bool parse_gain(const std::string& text, double& db)
{
    char* end = nullptr;
    db = std::strtod(text.c_str(), &end);
    // strtod also takes hexadecimal numbers, exponents, infinity and NaN; the letters refused here
    // leave plain decimals, so "1e1" fails although 10 is in range. `db` is overwritten even when
    // the answer is false.
    return !text.empty() && end && *end == '\0' && std::isfinite(db) && db >= -60.0 && db <= 60.0 &&
           text.find_first_of("xXpPeEiInN") == std::string::npos;
}

std::string find_soundfont(const std::string& named)
{
    std::string path = named;
    if (path.empty()) {
        const std::string installed = system_soundfont_path();
        if (installed.empty() || !is_regular_file(installed)) {
            std::string message = "--wav needs a General MIDI SoundFont: name one with --soundfont FILE, or install "
                                  "the Debian package fluid-soundfont-gm (apt-get install fluid-soundfont-gm)";
            if (!installed.empty())
                message += ", whose SoundFont " + installed + " is then used";
            std::fprintf(stderr, "rzkdump: %s\n", message.c_str());
            return std::string();
        }
        path = installed;
    } else if (!is_regular_file(path)) {
        report(path, file_facts(path).exists ? "not an ordinary file; no SoundFont read" : "no such SoundFont file");
        return std::string();
    }
    // Opened only to learn that it can be and how large it is; the caller gets the path, and
    // open_synth later takes the file by name.
    const std::shared_ptr<const InputFile> file = open_input_file(path);
    if (!file) {
        report(path, "cannot be opened");
        return std::string();
    }
    if (input_file_size(*file) > kMaxSoundFontBytes) {
        report(path, "larger than a SoundFont may be (" + std::to_string(kMaxSoundFontBytes >> 20) +
                         " MB); not read");
        return std::string();
    }
    return path;
}

bool prepare_wav(WavJob& job, FmBytes midi)
{
    job.midi = std::move(midi);
    std::uint64_t frames = 0;
    std::string error;
    // The length is checked before the SoundFont is loaded, so music that is too long costs no
    // synthesizer. Exactly six hours still pass.
    if (!schedule_length(job.midi, kWavSampleRate, frames, error))
        throw FmError("the MIDI rendering cannot be scheduled: " + error);
    const double seconds = static_cast<double>(frames) / kWavSampleRate;
    if (seconds > kMaxWavMusicSeconds)
        throw FmError("the music lasts " + minutes_and_seconds(seconds) + ", longer than the " +
                      std::to_string(static_cast<int>(kMaxWavMusicSeconds / 3600)) +
                      " hours a WAV rendering may last");
    SynthFailure failure;
    keep_openmp_on_one_thread();
    job.synth.reset(open_synth(job.soundfont, kWavSampleRate, failure));
    if (job.synth)
        return true;
    // Running out of memory says nothing about the SoundFont, so it is thrown instead of being
    // reported as a bad file.
    if (failure.out_of_memory)
        throw std::bad_alloc();
    report(job.soundfont, "not a SoundFont the synthesizer can load" +
                              (failure.detail.empty() ? std::string() : ": " + failure.detail));
    return false;
}

bool write_wav(WavJob& job, WholeOutput& file)
{
    // A copy, because the callback set below refers to `file`, which the job may outlive.
    WavRequest request = job.request;
    const bool progress = standard_error_is_terminal();
    if (progress)
        request.progress = show_progress;
    request.write = [&file](const std::string& bytes) {
        return file.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
    // The synthesizer that prepare_wav opened plays the first pass, a new
    // one the second.
    SynthSource synths;
    synths.open = [&job]() {
        if (!job.synth) {
            SynthFailure failure;
            job.synth.reset(open_synth(job.soundfont, kWavSampleRate, failure));
            if (!job.synth && failure.out_of_memory)
                throw std::bad_alloc();
        }
        return job.synth.get();
    };
    // The job owns the synthesizer, so the pointer handed back is not needed. The reset closes it
    // and leaves the job empty, which makes the next open create a new one; the two never exist at
    // once.
    synths.give_back = [&job](AudioSynth*) { job.synth.reset(); };
    job.summary = render_wav(synths, job.midi, request);
    // Blanks the progress line, which takes 43 columns even with two times such as 1:02:05.
    if (progress)
        std::fprintf(stderr, "\r%*s\r", 48, "");
    if (!job.summary.error.empty()) {
        report(job.path, job.summary.error);
        return false;
    }
    job.written = true;
    return true;
}

std::string wav_summary_line(const WavJob& job)
{
    const WavSummary& s = job.summary;
    std::string line = job.path + ": " + minutes_and_seconds(static_cast<double>(s.frames) / kWavSampleRate);
    // A peak of 0 has no finite logarithm, hence the word instead of a number. A peak of 0.5 gives
    // -6.0 dBFS.
    line += s.peak > 0 ? format_text(", peak %+.1f dBFS", 20.0 * std::log10(s.peak)) : std::string(", silent");
    line += format_text(", gain %+.1f dB", s.gain_db);
    if (s.scaled)
        line += format_text(" (scaled to peak at %.0f dBFS)", kPeakCeilingDbfs);
    if (s.clipped > 0)
        line += format_text(", %llu samples clipped", static_cast<unsigned long long>(s.clipped));
    return line + "\n";
}
