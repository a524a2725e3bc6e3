// rzkdump: lists, checks and plays back .fm files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "rzk/fm_check.h"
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
    "       rzkdump [--midi OUT.mid] [--svg OUT.svg] FILE.fm\n"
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
    "  --help         shows this text.\n"
    "  --version      shows the version.\n"
    "\n"
    "Exit status: 0 done (or every file sound), 1 a file that cannot be read,\n"
    "listed or rendered, a check that found problems, an output that cannot be\n"
    "written or too little memory, 2 a usage error. Errors go to standard error.\n";

struct Options {
    bool check = false;
    std::string midi_path;
    std::string svg_path;
    std::vector<std::string> files;
};

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "rzkdump: %s\nTry 'rzkdump --help'.\n", message.c_str());
    return kUsage;
}

bool read_file(const std::string& path, FmBytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "rzkdump: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        std::fprintf(stderr, "rzkdump: %s: read error\n", path.c_str());
    return !failed;
}

bool write_file(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "rzkdump: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "rzkdump: %s: write error\n", path.c_str());
        std::remove(path.c_str());
    }
    return ok;
}

int run_check(const std::vector<std::string>& files)
{
    int status = kOk;
    for (const std::string& path : files) {
        FmBytes bytes;
        if (!read_file(path, bytes)) {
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
    if (!read_file(path, bytes))
        return kBadFile;
    std::vector<std::string> errors =
        list_fm(bytes, path, [](const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); });
    for (const std::string& e : errors)
        std::fprintf(stderr, "rzkdump: %s: %s\n", path.c_str(), e.c_str());
    return errors.empty() ? kOk : kBadFile;
}

int run_render(const Options& options)
{
    const std::string& path = options.files.front();
    FmBytes bytes;
    if (!read_file(path, bytes))
        return kBadFile;
    if (!options.midi_path.empty()) {
        FmBytes midi = export_midi(bytes);
        if (!write_file(options.midi_path, midi.data(), midi.size()))
            return kBadFile;
    }
    if (!options.svg_path.empty()) {
        std::string svg = export_svg(bytes);
        if (!write_file(options.svg_path, svg.data(), svg.size()))
            return kBadFile;
    }
    return kOk;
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
    if (options.files.empty())
        return usage_error("no input file");
    if (!options.check && options.files.size() > 1)
        return usage_error("one input file only (except with --check)");
    return -1;
}
}

int main(int argc, char** argv)
{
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
        std::fprintf(stderr, "rzkdump: %s: %s\n", options.files.front().c_str(), e.what());
        return kBadFile;
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "rzkdump: out of memory\n");
        return kBadFile;
    }
}
