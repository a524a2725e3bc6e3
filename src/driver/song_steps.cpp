/*
 * Takes one song from its input name to a finished file: the input is opened, the output's target
 * checked, the image built in memory, then written and committed. convert_song runs the whole
 * sequence on the calling thread, while the batch workers use the same opening, output and
 * conversion steps and leave the commit for the song's turn. A failed check prints its message and
 * leaves through fatal_exit, which convert_song catches as FatalExit.
 */
#include "driver/song_steps.h"

#include <new>

#include "base/console.h"
#include "base/message_log.h"
#include "driver/input_source.h"
#include "engine/convert_memory.h"

namespace {
[[noreturn]] void fail(const char* format, const std::string& name)
{
    console_printf(format, name.c_str());
    fatal_exit();
}
}

OpenInput try_open_input(const Song& song)
{
    OpenInput in;
    // The search starts at the file name, so "dir.v2/song" still has the extensions tried, while
    // "song.mid" is opened as typed.
    if (!song.try_extensions || song.path.find('.', file_name_start(song.path)) != std::string::npos) {
        in.path = song.path;
        in.file = open_input_file(song.path);
        return in;
    }
    for (const char* extension : {".mid", ".std", ".mff"}) {
        in.path = song.path + extension;
        if ((in.file = open_input_file(in.path)))
            return in;
    }
    return in;
}

OpenInput open_input(const Song& song)
{
    OpenInput in = try_open_input(song);
    if (!in.file)
        fail("ERROR! Unable to open %s\n", song.name);
    return in;
}

TargetName target_name_of(const OutputTarget& target)
{
    TargetName name;
    name.folded_name = target.path.substr(file_name_start(target.path));
    for (char& c : name.folded_name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    name.exists = target.facts.exists;
    name.identity = target.facts.identity;
    return name;
}

bool may_be_one_file(const TargetName& a, const TargetName& b)
{
    // Directories are left out of the name test, so "a/Song.fm" and "b/song.FM" count as possibly
    // one file. A false match only costs the batch a second conversion.
    return a.folded_name == b.folded_name || (a.exists && b.exists && a.identity == b.identity);
}

SongOutput create_output(const FileIdentity& input, const Song& song)
{
    return create_output(input, song, examine_output_target(song.output));
}

SongOutput create_output(const FileIdentity& input, const Song& song, const OutputTarget& target)
{
    const std::string& output = song.output;
    const FileFacts& existing = target.facts;
    // Compared by identity, so the input is recognised under another spelling of its path too.
    if (existing.ordinary && existing.identity == input)
        fail("ERROR! Output file %s is the input file.\n", output);
    if (existing.ordinary && existing.identity == song.configuration)
        fail("ERROR! Output file %s is the configuration file.\n", output);
    if (target.refused_link)
        fail("ERROR! Output file %s is another user's link in a shared directory.\n", output);
    if (existing.ordinary) {
        if (!existing.readable)
            fail(song.output_error, output);
        if (file_holds_midi_song(output))
            fail("ERROR! Output file %s is a MIDI file.\n", output);
    }
    SongOutput made{WholeOutput(target), output, target_name_of(target)};
    if (!made.file.is_open())
        fail(song.output_error, output);
    return made;
}

std::vector<std::uint8_t> convert_input(OpenInput& in, const Configuration& config,
                                        const ConversionSettings& settings, ChannelStreamTable& buffers)
{
    SmfReader input;
    // The file is handed over to the reader: an OpenInput serves one conversion.
    reader_use_file(input, std::move(in.file));
    return convert_smf(config, settings, std::move(input), buffers);
}

void finish_output(SongOutput& output, const std::vector<std::uint8_t>& image)
{
    // The commit is reached only after a complete write, so a partial image does not replace an
    // older file.
    if (!output.file.write(image.data(), image.size()) || !output.file.commit())
        fail("ERROR! Unable to write %s\n", output.name);
    console_print("\n");
}

SongResult convert_song(const Song& song, const Configuration& config, const ConversionSettings& settings,
                        ChannelStreamTable& buffers)
{
    SongResult result;
    try {
        OpenInput in = open_input(song);
        SongOutput output = create_output(input_file_identity(*in.file), song);
        // The conversion runs as an argument, before finish_output starts: its lines come before
        // the blank one, and if it throws, nothing is written.
        finish_output(output, convert_input(in, config, settings, buffers));
        result.converted = true;
        // Taken from the examination before the commit, so an identity here is that of the file
        // just replaced, which the batch compares with later songs' inputs.
        result.target = output.target;
    } catch (const FatalExit&) {
        // A conversion that stops midway may leave streams partly filled, and the caller lends the
        // same table to the next song.
        buffers = ChannelStreamTable();
    } catch (const std::bad_alloc&) {
        buffers = ChannelStreamTable();
        flush_message_log();
        console_print("ERROR! Out of memory.\n");
    }
    return result;
}
