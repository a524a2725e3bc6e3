#include "driver/run.h"

#include <new>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"
#include "driver/batch.h"
#include "driver/command_line.h"
#include "driver/config_lookup.h"
#include "driver/input_source.h"
#include "driver/midi_probe.h"
#include "engine/convert_memory.h"
#include "platform/platform.h"

namespace {
// The output of the file being converted, not yet in place. A failed run
// removes only what it made: an older file of the output's name keeps what
// it had.
struct PendingOutput {
    PlatformFile* file = nullptr;
    std::string name;
};

void discard(PendingOutput& output)
{
    if (output.file) {
        discard_output_file(output.file);
        output.file = nullptr;
    }
}

[[noreturn]] void fail(const char* format, const std::string& name)
{
    console_printf(format, name.c_str());
    fatal_exit();
}

struct OpenInput {
    std::string path;
    std::shared_ptr<const InputFile> file;
};

// The configuration, and which file it was read from: no output replaces it.
Configuration read_configuration_file(const std::string& name, FileIdentity& identity)
{
    Configuration config;
    std::string found = find_configuration_file(name);
    std::shared_ptr<const InputFile> file = found.empty() ? nullptr : open_input_file(found);
    if (!file)
        fail("ERROR! Unable to open %s\n", name);
    identity = file_identity(found);
    // Read as a stream; the file stays open while its warnings may be read
    // again. A read that fails ends the run as a file that cannot be opened.
    read_configuration(config, [file, name](std::int64_t offset, std::uint8_t* buffer, std::size_t size) {
        std::size_t got = 0;
        if (!read_input_part(*file, offset, buffer, size, got))
            fail("ERROR! Unable to open %s\n", name);
        return got;
    });
    return config;
}

// The input named on the command line: as typed when it has a '.', else
// with the extensions tried in turn.
OpenInput open_single_input(const std::string& name)
{
    OpenInput in;
    if (name.find('.', file_name_start(name)) != std::string::npos) {
        in.path = name;
        if (!(in.file = open_input_file(name)))
            fail("ERROR! Unable to open %s\n", name);
        return in;
    }
    for (const char* extension : {".mid", ".std", ".mff"}) {
        in.path = name + extension;
        if ((in.file = open_input_file(in.path)))
            return in;
    }
    fail("ERROR! Unable to open %s\n", name);
}

// A '.' in a directory of the name is no extension.
std::string output_name_for(const std::string& name)
{
    std::size_t dot = name.rfind('.');
    bool extension = dot != std::string::npos && dot >= file_name_start(name);
    return (extension ? name.substr(0, dot) : name) + ".fm";
}

// Creates the output file. Neither the input nor the configuration is ever
// overwritten, nor is any other Standard MIDI File (an unquoted *.mid
// expanded by a shell would otherwise make the second match the output), nor
// a file that cannot be read to tell, nor a file behind another user's link
// in a shared directory.
void create_output(PendingOutput& pending, const OpenInput& in, const FileIdentity& config,
                   const std::string& output, const char* open_error)
{
    const FileIdentity target = file_identity(output);
    if (same_identity(target, file_identity(in.path)))
        fail("ERROR! Output file %s is the input file.\n", output);
    if (same_identity(target, config))
        fail("ERROR! Output file %s is the configuration file.\n", output);
    if (output_link_refused(output))
        fail("ERROR! Output file %s is another user's link in a shared directory.\n", output);
    const FileFacts existing = file_facts(output);
    if (existing.ordinary) {
        if (!existing.readable)
            fail(open_error, output);
        if (holds_midi_song(output))
            fail("ERROR! Output file %s is a MIDI file.\n", output);
    }
    pending.file = create_output_file(output);
    if (!pending.file)
        fail(open_error, output);
    pending.name = output;
}

void convert_one(PendingOutput& pending, const Configuration& config, const ConversionSettings& settings,
                 OpenInput& in, ChannelStreamTable& buffers)
{
    SmfReader input;
    reader_use_file(input, std::move(in.file));
    std::vector<std::uint8_t> image = convert_smf(config, settings, std::move(input), buffers);
    PlatformFile* output = pending.file;
    pending.file = nullptr;
    bool written = write_output_bytes(output, image.data(), image.size());
    if (written)
        written = commit_output_file(output);
    else
        discard_output_file(output);
    if (!written)
        fail("ERROR! Unable to write %s\n", pending.name);
    console_print("\n");
}

void run_batch(PendingOutput& pending, const Configuration& config, const FileIdentity& config_file,
               const CommandLine& line)
{
    std::vector<BatchMatch> matches = list_batch(line.input);
    if (matches.empty())
        fail("ERROR! Unable tp open %s\n", line.input);
    ChannelStreamTable buffers;
    for (const BatchMatch& match : matches) {
        console_printf("> %s\n", match.name.c_str());
        OpenInput in;
        in.path = match.path;
        if (!(in.file = open_input_file(match.path)))
            fail("ERROR! Unable to open %s\n", match.name);
        create_output(pending, in, config_file, output_name_for(match.name), "ERROR! Unable to open %s\n");
        convert_one(pending, config, line.settings, in, buffers);
    }
}

void run_single(PendingOutput& pending, const Configuration& config, const FileIdentity& config_file,
                const CommandLine& line)
{
    OpenInput in = open_single_input(line.input);
    if (line.has_output)
        create_output(pending, in, config_file, line.output, "ERROR! Unable tp open %s\n");
    else
        create_output(pending, in, config_file, output_name_for(line.input), "ERROR! Unable to open %s\n");
    ChannelStreamTable buffers;
    convert_one(pending, config, line.settings, in, buffers);
}

void run(PendingOutput& pending, const std::vector<std::string>& args)
{
    console_print("SMF->RZK Converter Ver1.40e  By Zembrin\n");
    if (args.empty()) {
        print_usage();
        fatal_exit();
    }
    const FirstArgument first = classify_first_argument(args[0]);
    if (first != FirstArgument::input) {
        if (first == FirstArgument::help)
            print_usage();
        return;
    }
    CommandLine line = parse_command_line(args);
    FileIdentity config_file;
    Configuration config = read_configuration_file(line.config_name, config_file);
    if (has_wildcard(line.input))
        run_batch(pending, config, config_file, line);
    else
        run_single(pending, config, config_file, line);
}
}

int run_ostrel(int argc, char** argv)
{
    install_interrupt_cleanup();
    std::vector<std::string> args(argv + 1, argv + argc);
    PendingOutput pending;
    try {
        run(pending, args);
    } catch (const FatalExit&) {
        discard(pending);
        return 1;
    } catch (const std::bad_alloc&) {
        discard(pending);
        flush_message_log();
        console_print("ERROR! Out of memory.\n");
        return 1;
    }
    return 0;
}
