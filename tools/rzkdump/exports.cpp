/*
 * Renders one .fm file into the MIDI, WAV and SVG files asked for. run_exports first settles what
 * can refuse the run (gain, SoundFont, configuration, output names, input), then calls each row's
 * render function to fill the Output's bytes, and write_outputs creates, fills and commits the
 * files. One WavJob runs through these steps: it collects the gain, path and SoundFont, is
 * prepared by render_wav and is rendered into its file by write_wav.
 */
#include "exports.h"

#include <cstdio>
#include <vector>

#include "channel_selection.h"
#include "compare_command.h"
#include "configuration.h"
#include "inputs.h"
#include "platform/platform.h"
#include "platform/whole_output.h"
#include "preview_config.h"
#include "rzk/fm_probe.h"
#include "rzk/midi_export.h"
#include "rzk/svg_export.h"
#include "wav_command.h"

namespace {
// An export to write: its row, its file and bytes (held as text: the
// picture is not copied; the sound is rendered into its file as it is
// written).
struct Output {
    // Points into the option table, which lives as long as the program.
    const OptionRow* row;
    std::string path;
    std::string bytes;
};

// Why an output may not be written, or an empty text.
std::string output_refusal(const Output& output, bool force, const std::vector<std::string>& inputs,
                           const std::vector<Output>& before)
{
    // The tests against inputs and other outputs come before `force` is looked at, so --force does
    // not lift them.
    for (const std::string& input : inputs)
        if (output.path == input || same_file(output.path, input))
            return "the output is the input file";
    // `before` holds just the earlier outputs, so each pair is tested once and the later of the
    // two is the one refused.
    for (const Output& other : before)
        if (output.path == other.path || same_output_target(output.path, other.path))
            return std::string("the ") + output.row->name + " output is also the " + other.row->name + " output";
    if (examine_output_target(output.path).refused_link)
        return "is another user's link in a shared directory; not followed";
    const FileFacts existing = file_facts(output.path);
    // A new name or a device has no content to protect. An ordinary file goes on to the probes
    // below, and is replaced without --force when it is readable and neither a song nor an .fm
    // file.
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
bool write_outputs(const std::vector<Output>& outputs, WavJob& wav)
{
    // Works in three passes: open all, fill all, commit all. Leaving early destroys this vector,
    // and with it the outputs that were not committed.
    std::vector<WholeOutput> files;
    for (const Output& o : outputs) {
        files.emplace_back(o.path);
        if (!files.back().is_open()) {
            report(o.path, "cannot be created");
            return false;
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // The sound has no bytes to write here, as render_wav returned an empty text; write_wav
        // produces the samples straight into the file.
        if (outputs[i].row->roles & kReadsSoundFont) {
            if (!write_wav(wav, files[i]))
                return false;
        } else if (!files[i].write(reinterpret_cast<const std::uint8_t*>(outputs[i].bytes.data()),
                                   outputs[i].bytes.size())) {
            report(outputs[i].path, "write error");
            return false;
        }
    }
    // Committing starts once every output is filled, so a write error in the pass above leaves the
    // existing ordinary targets as they were.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!files[i].commit()) {
            report(outputs[i].path, "write error");
            return false;
        }
    return true;
}

// Everything a rendering with a SoundFont needs before anything is read:
// the synthesizer and the SoundFont (empty when no export renders with one).
bool prepare_soundfont(const CommandLine& line, const std::vector<Output>& outputs, WavJob& wav)
{
    // The first output that renders with a SoundFont decides the result. Of the rows with an
    // output function, --wav is the one with this role; --soundfont and --gain merely need it.
    for (const Output& o : outputs)
        if (o.row->roles & kReadsSoundFont) {
            const std::string missing = synthesis_unavailable();
            if (!missing.empty()) {
                report(o.path, missing);
                return false;
            }
            wav.path = o.path;
            // option_value gives an empty text without --soundfont, which leaves the choice to
            // find_soundfont.
            wav.soundfont = find_soundfont(option_value(line, "--soundfont"));
            return !wav.soundfont.empty();
        }
    return true;
}

// The exports asked for, in the order of the table.
std::vector<Output> requested_outputs(const CommandLine& line)
{
    std::vector<Output> outputs;
    // Follows the table and not the command line: "--svg a.svg --midi b.mid" gives the MIDI output
    // first. Rows without an output function, such as --config, make no entry.
    for (const OptionRow& row : option_table())
        if (row.output && has_option(line, row.name))
            outputs.push_back({&row, option_value(line, row.name), std::string()});
    return outputs;
}
}

std::string render_midi(const FmBytes& file, const ExportInputs& inputs)
{
    // render_wav makes the same call, so the sound plays the same notes as the MIDI file, with the
    // same channels silenced.
    FmBytes midi = export_midi(file, inputs.voices, inputs.silenced);
    return std::string(midi.begin(), midi.end());
}

std::string render_svg(const FmBytes& file, const ExportInputs& inputs)
{
    return export_svg(file, inputs.voices, inputs.marks);
}

// Before any file is made: the music, its length and the SoundFont; the
// samples come as the file is written.
std::string render_wav(const FmBytes& file, const ExportInputs& inputs)
{
    // The return value has no room for a failure, so the refusal is thrown and ends the render
    // loop in run_exports before any file is created.
    if (!prepare_wav(inputs.wav, export_midi(file, inputs.voices, inputs.silenced)))
        throw WavRefused();
    return std::string();
}

int run_exports(const CommandLine& line)
{
    WavJob wav;
    // Comes first, so that a bad gain is a usage error whatever state the files are in.
    if (has_option(line, "--gain") && !parse_gain(option_value(line, "--gain"), wav.request.gain_db)) {
        std::fprintf(stderr, "rzkdump: --gain needs a gain in decibels from -60 to 60\nTry 'rzkdump --help'.\n");
        return kUsage;
    }
    wav.request.gain_given = has_option(line, "--gain");
    std::vector<Output> outputs = requested_outputs(line);
    if (!prepare_soundfont(line, outputs, wav))
        return kBadFile;
    const std::string& soundfont = wav.soundfont;
    LoadedConfiguration config;
    // The role comes with --midi, --wav and --song. A plain --svg does not have it, so it runs
    // without looking for rzk.cfg.
    if ((given_roles(line) & kReadsConfig) && !load_configuration(line, true, config))
        return kBadFile;
    // Without a configuration the map is the default one, and the renderers need no case of their
    // own for it.
    const VoiceMap voices = config.tables ? voice_map_of(*config.tables) : VoiceMap();
    const std::string song = option_value(line, "--song");
    std::vector<std::string> inputs = line.files;
    // Texts that are empty were not given or not found, and would be no file to compare an output
    // with.
    for (const std::string& other : {soundfont, config.path, song})
        if (!other.empty())
            inputs.push_back(other);
    // All names are judged before the .fm file is read and before anything is created, so a
    // refusal of the last output also stops the first.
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
    const std::vector<bool> silenced =
        silenced_channels(bytes, option_value(line, "--parts"), option_value(line, "--mute"));
    RollMarks marks;
    // Needs the tables, so it has to come before they are released below.
    if (!song.empty() && !song_marks(line, bytes, config, marks))
        return kBadFile;
    // The voice map and the comparison were the last to use the tables; they are freed before the
    // rendering, and nothing after this may read them.
    config.tables.reset();
    // `wav` has to be the object that write_outputs gets later, since render_wav prepares it
    // through this structure. The marks are null without --song, which differs from a song that
    // gave no marks.
    const ExportInputs with{line, voices, soundfont, silenced, wav, song.empty() ? nullptr : &marks};
    try {
        for (Output& o : outputs)
            o.bytes = o.row->output(bytes, with);
    } catch (const WavRefused&) {
        return kBadFile;
    }
    if (!write_outputs(outputs, wav))
        return kBadFile;
    // Printed after the commits, so the summary does not announce a file that failed to get into
    // place.
    if (wav.written)
        std::fputs(wav_summary_line(wav).c_str(), stdout);
    return kOk;
}
