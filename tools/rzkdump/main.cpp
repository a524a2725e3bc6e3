// rzkdump: lists, checks and plays back .fm files.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "channel_selection.h"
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
#include "wav_command.h"

namespace {
constexpr int kOk = 0;
constexpr int kBadFile = 1;
constexpr int kUsage = 2;

const char kHelp[] =
    "Usage: rzkdump FILE.fm\n"
    "       rzkdump --check FILE.fm...\n"
    "       rzkdump [--force] [--config CFG] [--midi OUT.mid] [--svg OUT.svg]\n"
    "               [--wav OUT.wav [--soundfont FILE.sf2] [--gain DB]]\n"
    "               [--parts LIST] [--mute LIST] FILE.fm\n"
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
    "                 device is needed), each event at its time through the\n"
    "                 tempo map, until the last note has died away (at most 10\n"
    "                 seconds after the music). It renders twice, writing as\n"
    "                 it goes: once to measure, then at a gain that keeps the\n"
    "                 peak at -1 dBFS when it would be louder. A progress line\n"
    "                 goes to standard error when it is a terminal; at the end\n"
    "                 a line on standard output gives the file, its length,\n"
    "                 its peak and the gain. Music longer than 6 hours is\n"
    "                 refused before anything is rendered.\n"
    "  --soundfont FILE.sf2\n"
    "                 the SoundFont for --wav (at most 1024 MB); without it,\n"
    "                 that of the Debian package fluid-soundfont-gm when it is\n"
    "                 installed.\n"
    "  --gain DB      renders --wav at this gain (-60 to 60 dB) instead; the\n"
    "                 samples past full scale are clipped and counted.\n"
    "  --parts LIST   plays only the channels LIST names in --midi and --wav:\n"
    "                 channel numbers as the listing shows them (3,5-7), track\n"
    "                 indexes (track:2) or part names (part:Bass), separated\n"
    "                 by commas. The other channels keep their tracks but play\n"
    "                 nothing. A name that matches no channel is an error that\n"
    "                 lists the names there are.\n"
    "  --mute LIST    plays every channel but those LIST names (after --parts).\n"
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

struct Options {
    bool check = false;
    bool force = false;
    std::string midi_path;
    std::string svg_path;
    std::string wav_path;
    std::string soundfont;
    std::string config_name;
    std::string gain;
    std::string parts;
    std::string mute;
    std::vector<std::string> files;
};

// A rendering to write: the option that asked for it, its file and bytes
// (held as text: the picture is not copied), or what streams them into the
// file (the sound, written as it is rendered).
struct Output {
    const char* option;
    std::function<std::string(const FmBytes& file)> render;
    std::string path;
    std::string bytes;
    std::function<bool(WholeOutput& file)> stream;
};

// Writing the listing stopped: standard output cannot take it (a closed pipe).
struct ListingCut {};
// --wav cannot start, and has said why.
struct WavRefused {};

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
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].stream) {
            if (!outputs[i].stream(files[i]))
                return false;
        } else if (!files[i].write(reinterpret_cast<const std::uint8_t*>(outputs[i].bytes.data()),
                                   outputs[i].bytes.size())) {
            report(outputs[i].path, "write error");
            return false;
        }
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

std::string render_midi(const FmBytes& file, const VoiceMap& voices, const Options& options)
{
    FmBytes midi = export_midi(file, voices, silenced_channels(file, options.parts, options.mute));
    return std::string(midi.begin(), midi.end());
}

std::vector<Output> requested_outputs(const Options& options, const VoiceMap& voices, WavJob& wav)
{
    std::vector<Output> outputs;
    if (!options.midi_path.empty())
        outputs.push_back({"--midi", [&](const FmBytes& f) { return render_midi(f, voices, options); },
                           options.midi_path, std::string(), nullptr});
    if (!options.svg_path.empty())
        outputs.push_back({"--svg", export_svg, options.svg_path, std::string(), nullptr});
    if (!options.wav_path.empty()) {
        // Before any file is made: the music's length and the SoundFont.
        auto prepare = [&](const FmBytes& f) {
            if (!prepare_wav(wav, export_midi(f, voices, silenced_channels(f, options.parts, options.mute))))
                throw WavRefused();
            return std::string();
        };
        outputs.push_back({"--wav", prepare, options.wav_path, std::string(),
                           [&wav](WholeOutput& file) { return write_wav(wav, file); }});
    }
    return outputs;
}

// Everything --wav needs before anything is read: the synthesizer and a
// SoundFont (empty when there is no WAV output).
bool find_wav_tools(const Options& options, WavJob& wav)
{
    if (options.wav_path.empty())
        return true;
    const std::string missing = synthesis_unavailable();
    if (!missing.empty()) {
        report(options.wav_path, missing);
        return false;
    }
    wav.path = options.wav_path;
    wav.soundfont = find_soundfont(options.soundfont);
    wav.request.gain_given = !options.gain.empty() && parse_gain(options.gain, wav.request.gain_db);
    return !wav.soundfont.empty();
}

int run_render(const Options& options)
{
    WavJob wav;
    if (!find_wav_tools(options, wav))
        return kBadFile;
    const std::string& soundfont = wav.soundfont;
    VoiceMap voices;
    std::string config_path;
    if (!options.config_name.empty() && !load_preview_config(options.config_name, voices, config_path))
        return kBadFile;
    std::vector<std::string> inputs = options.files;
    for (const std::string& other : {soundfont, config_path})
        if (!other.empty())
            inputs.push_back(other);
    std::vector<Output> outputs = requested_outputs(options, voices, wav);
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
    try {
        for (Output& o : outputs)
            o.bytes = o.render(bytes);
    } catch (const WavRefused&) {
        return kBadFile;
    }
    if (!write_outputs(outputs))
        return kBadFile;
    if (wav.synth)
        std::fputs(wav_summary_line(wav).c_str(), stdout);
    return kOk;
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
    {"--gain", "a gain in decibels", &Options::gain},
    {"--parts", "a list of channels", &Options::parts},
    {"--mute", "a list of channels", &Options::mute},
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
    if (!options.config_name.empty() && options.midi_path.empty() && options.wav_path.empty())
        return usage_error("--config goes with --midi or --wav");
    if (!options.gain.empty() && options.wav_path.empty())
        return usage_error("--gain goes with --wav");
    double gain = 0;
    if (!options.gain.empty() && !parse_gain(options.gain, gain))
        return usage_error("--gain needs a gain in decibels from -60 to 60");
    if ((!options.parts.empty() || !options.mute.empty()) && options.midi_path.empty() && options.wav_path.empty())
        return usage_error("--parts and --mute go with --midi or --wav");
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
    } catch (const ListingCut&) {
        std::fprintf(stderr, "rzkdump: standard output cannot be written\n");
        return kBadFile;
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "rzkdump: out of memory\n");
        return kBadFile;
    }
}
