// The page's way into the converter and rzkdump: each call works on files of
// the module's in-memory file system, which the page's worker fills and
// reads back. Standard output and standard error carry what the programs
// print, byte for byte.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "compare_command.h"
#include "driver/run.h"
#include "output/file_layout.h"
#include "platform/platform.h"
#include "preview_config.h"
#include "rzk/fm_image.h"
#include "rzk/midi_export.h"
#include "rzk/parts.h"
#include "rzk/song.h"
#include "rzk/svg_export.h"

namespace {
// The console of one conversion is kept up to this size: a broken song can
// make the converter print a line for every byte it holds.
constexpr std::size_t kConsoleKept = 4u << 20;

// Runs `entry` as a program started with these arguments.
int run_with_arguments(int (*entry)(int, char**), std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return entry(static_cast<int>(args.size()), argv.data());
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    PlatformFile* file = create_output_file(path);
    if (!file)
        return false;
    if (!write_output_bytes(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
        discard_output_file(file);
        return false;
    }
    return commit_output_file(file);
}

// One line per channel: its part (counted from 0) and the part's name; the
// first track's name is the song's title.
std::string channel_part_lines(const FmBytes& fm)
{
    const FmSong song = load_song(fm);
    std::string lines;
    for (const ChannelPart& part : channel_parts(song.plays)) {
        std::string name = part.name ? *part.name : std::string();
        if (name.empty() && part.part == 0 && song.header.has_title)
            name = song.header.title;
        lines += std::to_string(part.part) + "\t" + name + "\n";
    }
    return lines;
}
}

extern "C" {
// ostrel with the arguments given one to a line; its exit status. What it
// printed goes to the file CONSOLE, and, when there was more than is kept,
// the count of the bytes left out to CONSOLE.dropped.
EMSCRIPTEN_KEEPALIVE int web_ostrel(const char* arguments, const char* console_path)
{
    std::vector<std::string> args = split_lines(arguments);
    args.insert(args.begin(), "ostrel");
    std::string kept;
    std::uint64_t dropped = 0;
    set_console_sink([&kept, &dropped](std::string_view text) {
        const std::size_t room = kConsoleKept - kept.size();
        kept.append(text.substr(0, room));
        if (text.size() > room)
            dropped += text.size() - room;
    });
    const int status = run_with_arguments(run_ostrel, args);
    set_console_sink(nullptr);
    write_file(console_path, kept);
    if (dropped > 0)
        write_file(std::string(console_path) + ".dropped", std::to_string(dropped));
    return status;
}

// rzkdump --compare SONG FM [--config CONFIG] [--json]; its exit status.
EMSCRIPTEN_KEEPALIVE int web_compare(const char* song, const char* fm, const char* config, int json)
{
    std::vector<std::string> args = {"rzkdump", "--compare", song, fm};
    if (*config) {
        args.push_back("--config");
        args.push_back(config);
    }
    if (json)
        args.push_back("--json");
    return run_with_arguments(run_compare, args);
}

// The preview of an .fm file: rzkdump's MIDI rendering (with the voices of
// CONFIG when one is named), its piano roll, and the part of each channel.
// 0 when all three were written, else 1 after saying why on standard error.
EMSCRIPTEN_KEEPALIVE int web_preview(const char* fm_path, const char* config, const char* midi_path,
                                     const char* svg_path, const char* parts_path)
{
    FmBytes fm;
    if (read_ordinary_file(fm_path, fm, fm_layout::kLargestFileSize) != ReadStatus::ok) {
        std::fprintf(stderr, "rzkdump: %s: cannot be read\n", fm_path);
        return 1;
    }
    VoiceMap voices;
    std::string config_path;
    if (*config && !load_preview_config(config, voices, config_path))
        return 1;
    try {
        const FmBytes midi = export_midi(fm, voices);
        if (write_file(midi_path, std::string(midi.begin(), midi.end())) && write_file(svg_path, export_svg(fm)) &&
            write_file(parts_path, channel_part_lines(fm)))
            return 0;
        std::fprintf(stderr, "rzkdump: the preview cannot be written\n");
    } catch (const FmError& e) {
        std::fprintf(stderr, "rzkdump: %s: %s\n", fm_path, e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "rzkdump: out of memory\n");
    }
    return 1;
}
}
