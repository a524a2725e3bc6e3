#include "exports.h"

#include <cstdio>
#include <vector>

#include "audio/midi_render.h"
#include "compare_command.h"
#include "configuration.h"
#include "inputs.h"
#include "platform/platform.h"
#include "platform/whole_output.h"
#include "preview_config.h"
#include "rzk/fm_probe.h"
#include "rzk/midi_export.h"
#include "rzk/svg_export.h"

namespace {
// A WAV rendering refuses music longer than this; its samples are held in
// memory (about 10 MB a minute) until the file is written.
constexpr double kMaxWavSeconds = 30 * 60;

// An export to write: its row, its file and bytes (held as text: the
// picture and the sound are not copied).
struct Output {
    const OptionRow* row;
    std::string path;
    std::string bytes;
};

// Why an output may not be written, or an empty text.
std::string output_refusal(const Output& output, bool force, const std::vector<std::string>& inputs,
                           const std::vector<Output>& before)
{
    for (const std::string& input : inputs)
        if (output.path == input || same_file(output.path, input))
            return "the output is the input file";
    for (const Output& other : before)
        if (output.path == other.path || same_output_target(output.path, other.path))
            return std::string("the ") + output.row->name + " output is also the " + other.row->name + " output";
    const FileFacts existing = file_facts(output.path);
    if (force || !existing.ordinary)
        return std::string();
    if (!existing.readable)
        return "cannot be read to tell what it is; not replaced without --force";
    if (file_holds_midi_song(output.path))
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

// The SoundFont to render with, or an empty name after saying why there is
// none.
std::string find_soundfont(const CommandLine& line)
{
    const std::string named = option_value(line, "--soundfont");
    if (!named.empty()) {
        if (is_regular_file(named))
            return named;
        report(named, file_facts(named).exists ? "not an ordinary file; no SoundFont read" : "no such SoundFont file");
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

// Everything a rendering with a SoundFont needs before anything is read:
// the synthesizer and the SoundFont (empty when no export renders with one).
bool prepare_soundfont(const CommandLine& line, const std::vector<Output>& outputs, std::string& soundfont)
{
    for (const Output& o : outputs)
        if (o.row->roles & kReadsSoundFont) {
            const std::string missing = midi_rendering_unavailable();
            if (!missing.empty()) {
                report(o.path, missing);
                return false;
            }
            soundfont = find_soundfont(line);
            return !soundfont.empty();
        }
    return true;
}

// The exports asked for, in the order of the table.
std::vector<Output> requested_outputs(const CommandLine& line)
{
    std::vector<Output> outputs;
    for (const OptionRow& row : option_table())
        if (row.output && has_option(line, row.name))
            outputs.push_back({&row, option_value(line, row.name), std::string()});
    return outputs;
}
}

std::string render_midi(const FmBytes& file, const ExportInputs& inputs)
{
    FmBytes midi = export_midi(file, inputs.voices);
    return std::string(midi.begin(), midi.end());
}

std::string render_svg(const FmBytes& file, const ExportInputs& inputs)
{
    return export_svg(file, inputs.voices, inputs.marks);
}

std::string render_wav(const FmBytes& file, const ExportInputs& inputs)
{
    AudioRendering audio = render_midi_to_wav(export_midi(file, inputs.voices), inputs.soundfont, kMaxWavSeconds);
    if (!audio.error.empty())
        throw FmError(audio.error);
    return std::move(audio.wav);
}

int run_exports(const CommandLine& line)
{
    std::vector<Output> outputs = requested_outputs(line);
    std::string soundfont;
    if (!prepare_soundfont(line, outputs, soundfont))
        return kBadFile;
    LoadedConfiguration config;
    if (!load_configuration(line, config))
        return kBadFile;
    const VoiceMap voices = config.tables ? voice_map_of(*config.tables) : VoiceMap();
    const std::string song = option_value(line, "--song");
    std::vector<std::string> inputs = line.files;
    for (const std::string& other : {soundfont, config.path, song})
        if (!other.empty())
            inputs.push_back(other);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string refusal = output_refusal(outputs[i], has_option(line, "--force"), inputs,
                                                   std::vector<Output>(outputs.begin(), outputs.begin() + i));
        if (!refusal.empty()) {
            report(outputs[i].path, refusal + "; nothing written");
            return kBadFile;
        }
    }
    FmBytes bytes;
    if (!read_fm_input(line.files.front(), bytes))
        return kBadFile;
    RollMarks marks;
    if (!song.empty() && !song_marks(line, bytes, config, marks))
        return kBadFile;
    config.tables.reset();
    const ExportInputs with{line, voices, soundfont, song.empty() ? nullptr : &marks};
    for (Output& o : outputs)
        o.bytes = o.row->output(bytes, with);
    return write_outputs(outputs) ? kOk : kBadFile;
}
