#include "driver/run.h"

#include <new>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_lookup.h"
#include "config/config_reader.h"
#include "driver/batch.h"
#include "driver/command_line.h"
#include "driver/input_source.h"
#include "engine/convert_memory.h"
#include "platform/platform.h"
#include "platform/whole_output.h"

namespace {
[[noreturn]] void fail(const char* format, const std::string& name)
{
    console_printf(format, name.c_str());
    fatal_exit();
}

struct OpenInput {
    std::string path;
    std::shared_ptr<const InputFile> file;
};

Configuration read_configuration_file(const std::string& name)
{
    Configuration config;
    std::string found = find_configuration_file(name);
    std::shared_ptr<const InputFile> file = found.empty() ? nullptr : open_input_file(found);
    if (!file)
        fail("ERROR! Unable to open %s\n", name);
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

// Creates the output file. The input is never overwritten, nor is any other
// Standard MIDI File (an unquoted *.mid expanded by a shell would otherwise
// make the second match the output), nor a file that cannot be read to tell.
// A run that fails before the output is committed removes only what it
// made: an older file of the output's name keeps what it had.
WholeOutput create_output(const OpenInput& in, const std::string& output, const char* open_error)
{
    if (same_file(in.path, output))
        fail("ERROR! Output file %s is the input file.\n", output);
    const FileFacts existing = file_facts(output);
    if (existing.ordinary) {
        if (!existing.readable)
            fail(open_error, output);
        if (file_holds_midi_song(output))
            fail("ERROR! Output file %s is a MIDI file.\n", output);
    }
    WholeOutput file(output);
    if (!file.is_open())
        fail(open_error, output);
    return file;
}

void convert_one(WholeOutput& output, const std::string& output_name, const Configuration& config,
                 const ConversionSettings& settings, OpenInput& in, ChannelStreamTable& buffers)
{
    SmfReader input;
    reader_use_file(input, std::move(in.file));
    std::vector<std::uint8_t> image = convert_smf(config, settings, std::move(input), buffers);
    if (!output.write(image.data(), image.size()) || !output.commit())
        fail("ERROR! Unable to write %s\n", output_name);
    console_print("\n");
}

void run_batch(const Configuration& config, const CommandLine& line)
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
        const std::string output_name = output_name_for(match.name);
        WholeOutput output = create_output(in, output_name, "ERROR! Unable to open %s\n");
        convert_one(output, output_name, config, line.settings, in, buffers);
    }
}

void run_single(const Configuration& config, const CommandLine& line)
{
    OpenInput in = open_single_input(line.input);
    const std::string output_name = line.has_output ? line.output : output_name_for(line.input);
    WholeOutput output = create_output(in, output_name,
                                      line.has_output ? "ERROR! Unable tp open %s\n" : "ERROR! Unable to open %s\n");
    ChannelStreamTable buffers;
    convert_one(output, output_name, config, line.settings, in, buffers);
}

void run(const std::vector<std::string>& args)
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
    Configuration config = read_configuration_file(line.config_name);
    if (has_wildcard(line.input))
        run_batch(config, line);
    else
        run_single(config, line);
}
}

int run_ostrel(int argc, char** argv)
{
    install_interrupt_cleanup();
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        run(args);
    } catch (const FatalExit&) {
        return 1;
    } catch (const std::bad_alloc&) {
        flush_message_log();
        console_print("ERROR! Out of memory.\n");
        return 1;
    }
    return 0;
}
