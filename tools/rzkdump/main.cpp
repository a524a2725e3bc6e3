// rzkdump: lists, checks and plays back .fm files.
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "compare_command.h"
#include "driver/midi_probe.h"
#include "output/file_layout.h"
#include "platform/platform.h"
#include "rzk/fm_check.h"
#include "rzk/fm_probe.h"
#include "rzk/listing.h"
#include "rzk/midi_export.h"
#include "rzk/svg_export.h"

namespace {
constexpr int kOk = 0;
constexpr int kBadFile = 1;
constexpr int kUsage = 2;

const char kHelp[] =
    "Usage: rzkdump FILE.fm\n"
    "       rzkdump --check FILE.fm...\n"
    "       rzkdump [--force] [--midi OUT.mid] [--svg OUT.svg] FILE.fm\n"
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
    "Note names count note byte 0 as C0 (byte 48 is C4). A length marked\n"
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
    "                 note byte as key, the velocity from the level, a note open\n"
    "                 at the end of a channel sounding for the default length;\n"
    "                 tempo and time signatures in the first track, names as\n"
    "                 track names (the title names the first track), drum\n"
    "                 channels on MIDI channel 10, the others on channels of\n"
    "                 their own, pan as controller 10, modulation as controller\n"
    "                 1, detune as pitch bend (bend range 2 semitones).\n"
    "  --svg OUT.svg  draws a piano roll: one lane per channel, bar lines, names.\n"
    "                 Both play every pass of the repeats. A playback that needs\n"
    "                 more than 20000000 items played in repeat sections, more\n"
    "                 than 1114112 notes, events and text bytes (no file that\n"
    "                 the converter writes needs that many), or more than\n"
    "                 1099511627776 ticks is refused, and nothing is written.\n"
    "  --force        lets --midi and --svg replace an existing Standard MIDI\n"
    "                 File or .fm file, which they otherwise refuse to (as they\n"
    "                 refuse a file that cannot be read to tell).\n"
    "  --compare SONG.mid FILE.fm\n"
    "                 compares a song with the .fm file converted from it and\n"
    "                 lists where the driver will play something else: notes\n"
    "                 missing, moved, longer or shorter, keys folded by octaves,\n"
    "                 events the conversion ignores, tempo, room, and (with\n"
    "                 --config, looked up as the converter looks it up) the\n"
    "                 configuration's gaps; a summary line closes it. --json\n"
    "                 prints the same as one JSON document. Exit status 0 when\n"
    "                 it ran, 1 on an error, 3 with --strict when notes or keys\n"
    "                 differ, the configuration has gaps or a difference is\n"
    "                 unexplained.\n"
    "  --help         shows this text.\n"
    "  --version      shows the version.\n"
    "\n"
    "Outputs are written whole: into a new file beside the target, which\n"
    "replaces it only when complete, so a failed or interrupted run leaves an\n"
    "older file of that name as it was and removes only what it made; a device\n"
    "or FIFO is written directly and never removed. An output is never one of\n"
    "the inputs, nor another output. Every refusal comes before anything is\n"
    "written. Only ordinary files of at most 1114112 bytes (the largest an .fm\n"
    "file can be) are read.\n"
    "\n"
    "Exit status: 0 done (or every file sound), 1 a file that cannot be read,\n"
    "listed or rendered, a check that found problems, an output that cannot be\n"
    "written or too little memory, 2 a usage error. Errors go to standard error.\n";

struct Options {
    bool check = false;
    bool force = false;
    std::string midi_path;
    std::string svg_path;
    std::vector<std::string> files;
};

// A rendering to write: the option that asked for it, its file and bytes
// (held as text: the picture, the larger of the two, is not copied).
struct Output {
    const char* option;
    std::string (*render)(const FmBytes& file);
    std::string path;
    std::string bytes;
};

std::string render_midi(const FmBytes& file)
{
    FmBytes midi = export_midi(file);
    return std::string(midi.begin(), midi.end());
}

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
std::string output_refusal(const Output& output, const Options& options, const std::vector<Output>& before)
{
    for (const std::string& input : options.files)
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

void discard_all(std::vector<PlatformFile*>& files)
{
    for (PlatformFile* f : files)
        discard_output_file(f);
    files.clear();
}

// Writes every output whole, or none when one cannot be made or written.
bool write_outputs(const std::vector<Output>& outputs)
{
    std::vector<PlatformFile*> files;
    for (const Output& o : outputs) {
        PlatformFile* f = create_output_file(o.path);
        if (!f) {
            report(o.path, "cannot be created");
            discard_all(files);
            return false;
        }
        files.push_back(f);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!write_output_bytes(files[i], reinterpret_cast<const std::uint8_t*>(outputs[i].bytes.data()),
                                outputs[i].bytes.size())) {
            report(outputs[i].path, "write error");
            discard_all(files);
            return false;
        }
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!commit_output_file(files[i])) {
            report(outputs[i].path, "write error");
            files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            discard_all(files);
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

int run_render(const Options& options)
{
    std::vector<Output> outputs;
    if (!options.midi_path.empty())
        outputs.push_back({"--midi", render_midi, options.midi_path, std::string()});
    if (!options.svg_path.empty())
        outputs.push_back({"--svg", export_svg, options.svg_path, std::string()});
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::string refusal =
            output_refusal(outputs[i], options, std::vector<Output>(outputs.begin(), outputs.begin() + i));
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

// Returns -1 when the options are good, else the exit status.
int parse(int argc, char** argv, Options& options)
{
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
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
        } else if (arg == "--midi" || arg == "--svg" || arg.rfind("--midi=", 0) == 0 || arg.rfind("--svg=", 0) == 0) {
            bool midi = arg.rfind("--midi", 0) == 0;
            std::string::size_type eq = arg.find('=');
            std::string value;
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            }
            if (value.empty())
                return usage_error(std::string(midi ? "--midi" : "--svg") + " needs an output file name");
            (midi ? options.midi_path : options.svg_path) = value;
        } else {
            return usage_error("unknown option '" + arg + "'");
        }
    }
    const bool render = !options.midi_path.empty() || !options.svg_path.empty();
    if (options.check && render)
        return usage_error("--check cannot be combined with --midi or --svg");
    if (options.force && !render)
        return usage_error("--force goes with --midi or --svg");
    if (options.files.empty())
        return usage_error("no input file");
    if (!options.check && options.files.size() > 1)
        return usage_error("one input file only (except with --check)");
    return -1;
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
        if (!options.midi_path.empty() || !options.svg_path.empty())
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
