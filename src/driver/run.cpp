#include "driver/run.h"

#include <new>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_lookup.h"
#include "config/config_reader.h"
#include "driver/command_line.h"
#include "driver/input_source.h"
#include "driver/song_runner.h"
#include "driver/songs.h"
#include "platform/platform.h"

namespace {
[[noreturn]] void fail(const char* format, const std::string& name)
{
    console_printf(format, name.c_str());
    fatal_exit();
}

// The configuration, and which file it was read from: no output replaces it.
Configuration read_configuration_file(const std::string& name, FileIdentity& identity)
{
    Configuration config;
    std::string found = find_configuration_file(name);
    std::shared_ptr<const InputFile> file = found.empty() ? nullptr : open_input_file(found);
    if (!file)
        fail("ERROR! Unable to open %s\n", name);
    identity = input_file_identity(*file);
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

// The exit status.
int run(std::vector<std::string> args)
{
    console_print("SMF->RZK Converter Ver1.40e  By Zembrin\n");
    CommandLine line;
    take_long_options(args, line);
    if (args.empty()) {
        print_usage();
        fatal_exit();
    }
    const FirstArgument first = classify_first_argument(args[0]);
    if (first != FirstArgument::input) {
        if (first == FirstArgument::help)
            print_usage();
        return 0;
    }
    // A second argument that today's output checks would refuse as a song:
    // readable, and read as a song by the converter.
    parse_command_line(args, line,
                       [](const std::string& name) { return file_facts(name).readable && file_holds_midi_song(name); });
    FileIdentity config_file;
    const Configuration config = read_configuration_file(line.config_name, config_file);
    if (!line.output_dir.empty() && !is_directory(line.output_dir))
        fail("ERROR! Unable to open %s\n", line.output_dir);
    std::vector<Song> songs = songs_of_run(line);
    for (Song& song : songs)
        song.configuration = config_file;
    RunOptions options;
    options.keep_going = line.keep_going;
    if (songs.size() > 1)
        options.jobs = batch_jobs();
    const std::size_t converted = convert_songs(songs, config, line.settings, options);
    if (converted == songs.size())
        return 0;
    if (line.keep_going)
        console_printf("%zu of %zu songs converted\n", converted, songs.size());
    return 1;
}
}

int run_ostrel(int argc, char** argv)
{
    install_interrupt_cleanup();
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = 1;
    try {
        status = run(std::move(args));
    } catch (const FatalExit&) {
    } catch (const std::bad_alloc&) {
        flush_message_log();
        console_print("ERROR! Out of memory.\n");
    }
    console_flush();
    return status;
}
