// rzkdump: lists, checks and plays back .fm files.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/midi_render.h"
#include "compare/compare_error.h"
#include "compare_command.h"
#include "driver/midi_probe.h"
#include "output/file_layout.h"
#include "platform/platform.h"
#include "platform/whole_output.h"
#include "rzk/fm_check.h"
#include "rzk/fm_probe.h"
#include "rzk/listing.h"
#include "rzk/midi_export.h"
#include "rzk/svg_export.h"
#include "preview_config.h"

namespace {
constexpr int kOk = 0;
constexpr int kBadFile = 1;
constexpr int kUsage = 2;

const char kHelp[] =
    "Usage: rzkdump FILE.fm\n"
    "       rzkdump --check FILE.fm...\n"
    "       rzkdump [--force] [--config CFG] [--midi OUT.mid] [--svg OUT.svg]\n"
    "               [--wav OUT.wav [--soundfont FILE.sf2]] FILE.fm\n"
    "       rzkdump --compare SONG.mid FILE.fm [--config rzk.cfg] [--json] [--strict]\n"
    "       rzkdump --help | --version\n"
    "\n"
    "Lists, checks and plays back the .fm files of the RZK format.\n"
    "\n"
    "With no option, lists the file on standard output: the header (magic,\n"
    "title, PCM entries, number of channels), then every channel with its\n"
    "address and size and its items one to a line: file offset, bytes, time in\n"
    "output ticks (48 to a quarter note), time as bar:beat (+ticks when off the\n"
    "beat) by the file's time signatures (4/4 until the first), and the item.\n"
    "Note names: note byte N is MIDI key N, and key 60 is C4. A length marked\n"
    "(default) is the channel's default length: 24 at the start of every\n"
    "channel, changed by default-length. Times inside a repeat section are\n"
    "those of its first pass; a repeat-end shows when all passes of its section\n"
    "are done (in the first pass of the sections around it), worked out without\n"
    "playing the passes. A note or rest byte directly followed by the\n"
    "terminator FF FF is the item that was open when its track ended: it has\n"
    "no length. Bytes that an earlier channel's listing showed are not listed\n"
    "again: one line \"~ N items in bytes listed above\" stands for them. Times\n"
    "past 1099511627776 ticks show as \"-\"; so do bar numbers when the time\n"
    "signatures would have to be played more often than a rendering may.\n"
    "\n"
    "  --check        validates the header, the channel address table and the\n"
    "                 placement of the channels, every channel stream (terminator,\n"
    "                 command bytes, repeat sections, lengths), the PCM table and\n"
    "                 the title field. Each problem goes to standard error as\n"
    "                 \"FILE: problem\"; a sound file prints \"FILE: sound\" on\n"
    "                 standard output. Past 100 problems in one channel's stream,\n"
    "                 the rest are counted in one line.\n"
    "  --midi OUT.mid writes a format 1 MIDI file at 48 ticks per quarter note,\n"
    "                 one track per channel: ties joined, repeats unrolled, the\n"
    "                 velocity from the level, a note open at the end of a\n"
    "                 channel sounding for the default length; tempo and time\n"
    "                 signatures in the first track, names as track names (the\n"
    "                 title names the first track), pan as controller 10,\n"
    "                 modulation as controller 1, detune as pitch bend (bend\n"
    "                 range 2 semitones). Drum channels play on MIDI channel 10\n"
    "                 at the key of their pitch group, the others on channels of\n"
    "                 their own with the note byte as key, all on program 0.\n"
    "  --config CFG   maps the voices back as the configuration CFG chose them\n"
    "                 (found as ostrel finds its configuration: as given, then\n"
    "                 in the directories of PATH): each melodic voice to the\n"
    "                 first program with its PCM number and envelope, its note\n"
    "                 bytes to keys by the program's octave shift, each drum\n"
    "                 voice to the drum key whose row gives its voice, pitch and\n"
    "                 note, with the program that chooses the drum set. Program\n"
    "                 changes are written; the channels of one part (a track of\n"
    "                 the song) that start on the same program share a MIDI\n"
    "                 channel. For --midi and --wav.\n"
    "  --wav OUT.wav  renders the MIDI file above to a 44.1 kHz 16-bit stereo\n"
    "                 WAV file with a General MIDI SoundFont, offline (no sound\n"
    "                 device is needed), until the last note has died away (at\n"
    "                 most 10 seconds after the music). Music longer than 30\n"
    "                 minutes is refused.\n"
    "  --soundfont FILE.sf2\n"
    "                 the SoundFont for --wav; without it, that of the Debian\n"
    "                 package fluid-soundfont-gm when it is installed.\n"
    "  --svg OUT.svg  draws a piano roll: systems of 8 bars, one lane per\n"
    "                 channel with its number, part name and voice (drum lanes\n"
    "                 with the drum's name and the PCM file of its voice), a\n"
    "                 pitch axis, bar numbers and a legend.\n"
    "                 All play every pass of the repeats. A playback that needs\n"
    "                 more than 20000000 items played in repeat sections, more\n"
    "                 than 1114112 notes, events and text bytes (no file that\n"
    "                 the converter writes needs that many), or more than\n"
    "                 1099511627776 ticks is refused, and nothing is written.\n"
    "  --force        lets --midi, --svg and --wav replace an existing Standard\n"
    "                 MIDI File or .fm file, which they otherwise refuse to (as\n"
    "                 they refuse a file that cannot be read to tell).\n"
    "  --compare SONG.mid FILE.fm\n"
    "                 compares a song with the .fm file converted from it and\n"
    "                 lists where the driver will play something else: notes\n"
    "                 missing, moved, longer or shorter, keys folded by octaves,\n"
    "                 events the conversion ignores, tempo, room, and (with\n"
    "                 --config, looked up as the converter looks it up) the\n"
    "                 configuration's gaps, and the notes the sustain pedal\n"
    "                 holds when the configuration applies it; a summary line\n"
    "                 closes it. --json prints the same as one JSON document.\n"
    "                 Exit status 0 when it ran, 1 on an error, 3 with --strict\n"
    "                 when notes or keys differ, the configuration has gaps or\n"
    "                 a difference is unexplained.\n"
    "  --help         shows this text.\n"
    "  --version      shows the version.\n"
    "\n"
    "Outputs are written whole: into a new file beside the target, which\n"
    "replaces it only when complete, so a failed or interrupted run leaves an\n"
    "older file of that name as it was and removes only what it made; a device\n"
    "or FIFO is written directly and never removed. An output is never one of\n"
    "the inputs (the .fm file, the configuration, the SoundFont), nor another\n"
    "output. Every refusal comes before anything is written. Only ordinary\n"
    ".fm files of at most 1114112 bytes (the largest an .fm file can be) are\n"
    "read.\n"
    "\n"
    "Exit status: 0 done (or every file sound), 1 a file that cannot be read,\n"
    "listed or rendered, a check that found problems, an output that cannot be\n"
    "written or too little memory, 2 a usage error. Errors go to standard error.\n";

// A WAV rendering refuses music longer than this; its samples are held in
// memory (about 10 MB a minute) until the file is written.
constexpr double kMaxWavSeconds = 30 * 60;

struct Options {
    bool check = false;
    bool force = false;
    std::string midi_path;
    std::string svg_path;
    std::string wav_path;
    std::string soundfont;
    std::string config_name;
    std::string song_path;
    std::vector<std::string> files;
};

// A rendering to write: the option that asked for it, its file and bytes
// (held as text: the picture and the sound are not copied).
struct Output {
    const char* option;
    std::function<std::string(const FmBytes& file)> render;
    std::string path;
    std::string bytes;
};

// Writing the listing stopped: standard output cannot take it (a closed pipe).
struct ListingCut {};

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "rzkdump: %s\nTry 'rzkdump --help'.\n", message.c_str());
    return kUsage;
}

void report(const std::string& path, const std::string& problem)
{
    std::fprintf(stderr, "rzkdump: %s: %s\n", path.c_str(), problem.c_str());
}

bool read_input(const std::string& path, FmBytes& bytes)
{
    switch (read_ordinary_file(path, bytes, fm_layout::kLargestFileSize)) {
    case ReadStatus::ok: return true;
    case ReadStatus::cannot_open: report(path, file_facts(path).exists ? "cannot be opened" : "no such file"); break;
    case ReadStatus::not_ordinary: report(path, "not an ordinary file; not read"); break;
    case ReadStatus::too_large:
        report(path, "larger than an .fm file can be (" + std::to_string(fm_layout::kLargestFileSize) +
                         " bytes); not read");
        break;
    case ReadStatus::read_error: report(path, "read error"); break;
    }
    return false;
}

// Why an output may not be written, or an empty text.
std::string output_refusal(const Output& output, const Options& options, const std::vector<std::string>& inputs,
                           const std::vector<Output>& before)
{
    for (const std::string& input : inputs)
        if (output.path == input || same_file(output.path, input))
            return "the output is the input file";
    for (const Output& other : before)
        if (output.path == other.path || same_file(output.path, other.path))
            return std::string("the ") + output.option + " output is also the " + other.option + " output";
    const FileFacts existing = file_facts(output.path);
    if (options.force || !existing.ordinary)
        return std::string();
    if (!existing.readable)
        return "cannot be read to tell what it is; not replaced without --force";
    if (holds_midi_song(output.path))
        return "is a Standard MIDI File; not replaced without --force";
    if (holds_fm_file(output.path))
        return "is an .fm file; not replaced without --force";
    return std::string();
}

// Writes every output whole, or none when one cannot be made or written:
// the outputs not yet committed give themselves up as they go.
bool write_outputs(const std::vector<Output>& outputs)
{
    std::vector<WholeOutput> files;
    for (const Output& o : outputs) {
        files.emplace_back(o.path);
        if (!files.back().is_open()) {
            report(o.path, "cannot be created");
            return false;
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!files[i].write(reinterpret_cast<const std::uint8_t*>(outputs[i].bytes.data()), outputs[i].bytes.size())) {
            report(outputs[i].path, "write error");
            return false;
        }
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!files[i].commit()) {
            report(outputs[i].path, "write error");
            return false;
        }
    return true;
}

int run_check(const std::vector<std::string>& files)
{
    int status = kOk;
    for (const std::string& path : files) {
        FmBytes bytes;
        if (!read_input(path, bytes)) {
            status = kBadFile;
            continue;
        }
        std::vector<std::string> problems = check_fm(bytes);
        for (const std::string& p : problems)
            std::fprintf(stderr, "%s: %s\n", path.c_str(), p.c_str());
        if (problems.empty())
            std::printf("%s: sound\n", path.c_str());
        else
            status = kBadFile;
    }
    return status;
}

int run_listing(const std::string& path)
{
    FmBytes bytes;
    if (!read_input(path, bytes))
        return kBadFile;
    std::vector<std::string> errors = list_fm(bytes, path, [](const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            throw ListingCut();
    });
    if (std::fflush(stdout) != 0)
        throw ListingCut();
    for (const std::string& e : errors)
        report(path, e);
    return errors.empty() ? kOk : kBadFile;
}

std::string render_midi(const FmBytes& file, const VoiceMap& voices)
{
    FmBytes midi = export_midi(file, voices);
    return std::string(midi.begin(), midi.end());
}

std::string render_wav(const FmBytes& file, const VoiceMap& voices, const std::string& soundfont)
{
    AudioRendering audio = render_midi_to_wav(export_midi(file, voices), soundfont, kMaxWavSeconds);
    if (!audio.error.empty())
        throw FmError(audio.error);
    return std::move(audio.wav);
}

// The SoundFont to render with, or an empty name after saying why there is
// none.
std::string find_soundfont(const Options& options)
{
    if (!options.soundfont.empty()) {
        if (is_regular_file(options.soundfont))
            return options.soundfont;
        report(options.soundfont, file_facts(options.soundfont).exists ? "not an ordinary file; no SoundFont read"
                                                                       : "no such SoundFont file");
        return std::string();
    }
    const std::string installed = system_soundfont_path();
    if (!installed.empty() && is_regular_file(installed))
        return installed;
    std::string message = "--wav needs a General MIDI SoundFont: name one with --soundfont FILE, or install the "
                          "Debian package fluid-soundfont-gm (apt-get install fluid-soundfont-gm)";
    if (!installed.empty())
        message += ", whose SoundFont " + installed + " is then used";
    std::fprintf(stderr, "rzkdump: %s\n", message.c_str());
    return std::string();
}

// The picture, with the marks of the song's comparison when --song names one.
std::string render_svg(const FmBytes& file, const Options& options, const VoiceMap& voices,
                       const Configuration* config, const std::string& config_path)
{
    if (options.song_path.empty())
        return export_svg(file, voices);
    const RollMarks marks = song_marks(options.song_path, file, options.files.front(), config, config_path);
    return export_svg(file, voices, &marks);
}

std::vector<Output> requested_outputs(const Options& options, const VoiceMap& voices, const std::string& soundfont,
                                      const Configuration* config, const std::string& config_path)
{
    std::vector<Output> outputs;
    if (!options.midi_path.empty())
        outputs.push_back({"--midi", [&voices](const FmBytes& f) { return render_midi(f, voices); },
                           options.midi_path, std::string()});
    if (!options.svg_path.empty())
        outputs.push_back({"--svg",
                           [&options, &voices, config, &config_path](const FmBytes& f) {
                               return render_svg(f, options, voices, config, config_path);
                           },
                           options.svg_path, std::string()});
    if (!options.wav_path.empty())
        outputs.push_back({"--wav", [&voices, &soundfont](const FmBytes& f) { return render_wav(f, voices, soundfont); },
                           options.wav_path, std::string()});
    return outputs;
}

// Everything --wav needs before anything is read: the synthesizer and a
// SoundFont (empty when there is no WAV output).
bool prepare_wav(const Options& options, std::string& soundfont)
{
    if (options.wav_path.empty())
        return true;
    const std::string missing = midi_rendering_unavailable();
    if (!missing.empty()) {
        report(options.wav_path, missing);
        return false;
    }
    soundfont = find_soundfont(options);
    return !soundfont.empty();
}

int run_render(const Options& options)
{
    std::string soundfont;
    if (!prepare_wav(options, soundfont))
        return kBadFile;
    VoiceMap voices;
    std::string config_path;
    auto config = std::make_unique<Configuration>();
    if (!options.config_name.empty()) {
        if (!load_configuration(options.config_name, *config, config_path))
            return kBadFile;
        voices = voice_map_of(*config);
    }
    std::vector<std::string> inputs = options.files;
    for (const std::string& other : {soundfont, config_path, options.song_path})
        if (!other.empty())
            inputs.push_back(other);
    std::vector<Output> outputs =
        requested_outputs(options, voices, soundfont, options.config_name.empty() ? nullptr : config.get(), config_path);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::string refusal =
            output_refusal(outputs[i], options, inputs, std::vector<Output>(outputs.begin(), outputs.begin() + i));
        if (!refusal.empty()) {
            report(outputs[i].path, refusal + "; nothing written");
            return kBadFile;
        }
    }
    const std::string& path = options.files.front();
    FmBytes bytes;
    if (!read_input(path, bytes))
        return kBadFile;
    for (Output& o : outputs)
        o.bytes = o.render(bytes);
    return write_outputs(outputs) ? kOk : kBadFile;
}

// The options that take a value, and where it goes.
struct ValueOption {
    const char* name;
    const char* value;   // what the value is, for the usage error
    std::string Options::*field;
};
const ValueOption kValueOptions[] = {
    {"--midi", "an output file name", &Options::midi_path},
    {"--svg", "an output file name", &Options::svg_path},
    {"--wav", "an output file name", &Options::wav_path},
    {"--soundfont", "a SoundFont file name", &Options::soundfont},
    {"--config", "a configuration file name", &Options::config_name},
    {"--song", "a MIDI file name", &Options::song_path},
};

// The option `arg` names (as "--name" or "--name=value"), or nullptr.
const ValueOption* value_option(const std::string& arg)
{
    for (const ValueOption& o : kValueOptions) {
        const std::string name = o.name;
        if (arg == name || arg.rfind(name + "=", 0) == 0)
            return &o;
    }
    return nullptr;
}

bool renders(const Options& options)
{
    return !options.midi_path.empty() || !options.svg_path.empty() || !options.wav_path.empty();
}

// Returns -1 when the combination is good, else the exit status.
int check_combination(const Options& options)
{
    if (options.check && renders(options))
        return usage_error("--check cannot be combined with --midi, --svg or --wav");
    if (options.force && !renders(options))
        return usage_error("--force goes with --midi, --svg or --wav");
    if (!options.soundfont.empty() && options.wav_path.empty())
        return usage_error("--soundfont goes with --wav");
    if (!options.song_path.empty() && options.svg_path.empty())
        return usage_error("--song goes with --svg");
    if (!options.config_name.empty() && options.midi_path.empty() && options.wav_path.empty() &&
        options.song_path.empty())
        return usage_error("--config goes with --midi, --wav or --svg with --song");
    if (options.files.empty())
        return usage_error("no input file");
    if (!options.check && options.files.size() > 1)
        return usage_error("one input file only (except with --check)");
    return -1;
}

// Returns -1 when the options are good, else the exit status.
int parse(int argc, char** argv, Options& options)
{
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const ValueOption* option = nullptr;
        if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
            options.files.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return kOk;
        } else if (arg == "--version") {
            std::printf("rzkdump %s\n", RZKDUMP_VERSION);
            return kOk;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--force") {
            options.force = true;
        } else if ((option = value_option(arg)) != nullptr) {
            std::string::size_type eq = arg.find('=');
            std::string value;
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            }
            if (value.empty())
                return usage_error(std::string(option->name) + " needs " + option->value);
            options.*(option->field) = value;
        } else {
            return usage_error("unknown option '" + arg + "'");
        }
    }
    return check_combination(options);
}
}

int main(int argc, char** argv)
{
    install_interrupt_cleanup();
    if (asks_for_comparison(argc, argv)) {
        try {
            return run_compare(argc, argv);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "rzkdump: out of memory\n");
            return kBadFile;
        }
    }
    Options options;
    int status = parse(argc, argv, options);
    if (status >= 0)
        return status;
    try {
        if (options.check)
            return run_check(options.files);
        if (renders(options))
            return run_render(options);
        return run_listing(options.files.front());
    } catch (const FmError& e) {
        report(options.files.front(), e.what());
        return kBadFile;
    } catch (const CompareError& e) {
        std::fprintf(stderr, "rzkdump: %s\n", e.what());
        return kBadFile;
    } catch (const ListingCut&) {
        std::fprintf(stderr, "rzkdump: standard output cannot be written\n");
        return kBadFile;
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "rzkdump: out of memory\n");
        return kBadFile;
    }
}
