#include "driver/song_runner.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "base/console.h"
#include "base/message_log.h"
#include "driver/song_steps.h"
#include "platform/platform.h"

namespace {
// A song converted ahead of its turn has its text held until then; one that
// prints more than this (crafted inputs print megabytes) is converted again
// in its turn, printing as it goes, so that memory stays bounded.
constexpr std::size_t kHeldTextLimit = 256 * 1024;
struct HeldTextFull {};

// A song converted ahead: its input as it was opened then, and what the
// conversion printed and made.
struct Ahead {
    bool done = false;
    bool usable = false;   // opened, and converted or failed with its text whole
    bool failed = false;   // the conversion ended through fatal_exit
    FileIdentity input;
    // How many songs had been dealt with when its input was opened: the
    // outputs of the later ones may since have replaced that input.
    std::size_t dealt_with_before = 0;
    std::string text;
    std::vector<std::uint8_t> image;
};

struct Batch {
    const std::vector<Song>& songs;
    const Configuration& config;
    const ConversionSettings& settings;
    std::size_t window;   // songs converted ahead of the one in turn, at most

    Batch(const std::vector<Song>& s, const Configuration& c, const ConversionSettings& v, std::size_t w)
        : songs(s), config(c), settings(v), window(w), ahead(s.size())
    {
    }

    std::mutex lock;
    std::condition_variable room;    // for the workers: a song may be taken
    std::condition_variable ready;   // for this thread: a song converted ahead
    std::size_t next = 0;        // the next song for a worker
    std::size_t dealt_with = 0;  // songs whose text and output are done with
    bool stopping = false;
    std::vector<Ahead> ahead;
};

void convert_ahead(Batch& batch, const Song& song, Ahead& result, ChannelStreamTable& buffers)
{
    OpenInput in = try_open_input(song);
    if (!in.file)
        return;   // converted in its turn, where the open error is printed
    result.input = input_file_identity(*in.file);
    discard_message_log();
    set_console_sink([&result](std::string_view text) {
        if (result.text.size() + text.size() > kHeldTextLimit)
            throw HeldTextFull();
        result.text.append(text);
    });
    try {
        result.image = convert_input(in, batch.config, batch.settings, buffers);
        result.usable = true;
    } catch (const FatalExit&) {
        result.usable = true;
        result.failed = true;
    } catch (const HeldTextFull&) {
    } catch (const std::bad_alloc&) {
    }
    set_console_sink(nullptr);
    discard_message_log();
    if (!result.usable || result.failed) {
        buffers = ChannelStreamTable();
        result.image.clear();
        if (!result.usable)
            result.text.clear();
    }
}

void work(Batch& batch)
{
    ChannelStreamTable buffers;
    for (;;) {
        std::size_t k;
        Ahead result;
        {
            std::unique_lock<std::mutex> held(batch.lock);
            batch.room.wait(held, [&] {
                return batch.stopping || batch.next >= batch.songs.size() ||
                       batch.next < batch.dealt_with + batch.window;
            });
            if (batch.stopping || batch.next >= batch.songs.size())
                return;
            k = batch.next++;
            result.dealt_with_before = batch.dealt_with;
        }
        convert_ahead(batch, batch.songs[k], result, buffers);
        result.done = true;
        std::lock_guard<std::mutex> held(batch.lock);
        batch.ahead[k] = std::move(result);
        batch.ready.notify_one();
    }
}

// Prints what the song printed when converted ahead and puts its output in
// place, as converting it now would.
SongResult settle(const Song& song, const Ahead& ahead)
{
    SongResult result;
    try {
        SongOutput output = create_output(ahead.input, song);
        console_print(ahead.text);
        if (ahead.failed)
            return result;
        finish_output(output, ahead.image);
        result.converted = true;
        result.replaced_a_file = output.replaces;
        result.replaced = output.replaced;
    } catch (const FatalExit&) {
    }
    return result;
}

std::size_t convert_in_parallel(Batch& batch, const RunOptions& options)
{
    const std::vector<Song>& songs = batch.songs;
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < options.jobs && i < songs.size(); ++i)
        workers.push_back(start_worker_thread([&batch] { work(batch); }));

    // The ordinary files that the outputs put in place replaced, by song.
    std::vector<SongResult> results(songs.size());
    ChannelStreamTable buffers;
    std::size_t converted = 0;
    for (std::size_t k = 0; k < songs.size(); ++k) {
        const Song& song = songs[k];
        console_printf("> %s\n", song.announced.c_str());
        Ahead ahead;
        {
            std::unique_lock<std::mutex> held(batch.lock);
            batch.ready.wait(held, [&] { return batch.ahead[k].done; });
            ahead = std::move(batch.ahead[k]);
        }
        // Converted ahead from an input that an earlier output has replaced
        // since, or while this thread's log still holds messages that the
        // song's first lines print (the configuration's warnings): converted
        // again, now.
        bool again = !ahead.usable || !message_log_is_empty();
        for (std::size_t j = ahead.dealt_with_before; j < k && !again; ++j)
            again = results[j].replaced_a_file && results[j].replaced == ahead.input;
        results[k] = again ? convert_song(song, batch.config, batch.settings, buffers) : settle(song, ahead);
        console_flush();
        if (results[k].converted)
            ++converted;
        std::lock_guard<std::mutex> held(batch.lock);
        batch.dealt_with = k + 1;
        if (!results[k].converted && !options.keep_going)
            batch.stopping = true;
        // One more song may be taken.
        batch.room.notify_one();
        if (batch.stopping)
            break;
    }
    {
        std::lock_guard<std::mutex> held(batch.lock);
        batch.stopping = true;
        batch.room.notify_all();
    }
    for (std::thread& worker : workers)
        worker.join();
    return converted;
}
}

std::size_t convert_songs(const std::vector<Song>& songs, const Configuration& config,
                          const ConversionSettings& settings, const RunOptions& options)
{
    if (options.jobs > 1 && songs.size() > 1) {
        Batch batch(songs, config, settings, 2 * static_cast<std::size_t>(options.jobs));
        return convert_in_parallel(batch, options);
    }
    ChannelStreamTable buffers;
    std::size_t converted = 0;
    for (const Song& song : songs) {
        if (!song.announced.empty())
            console_printf("> %s\n", song.announced.c_str());
        const bool ok = convert_song(song, config, settings, buffers).converted;
        console_flush();
        if (ok)
            ++converted;
        else if (!options.keep_going)
            break;
    }
    return converted;
}

unsigned batch_jobs()
{
    constexpr unsigned kMostJobs = 256;
    if (const char* text = std::getenv("OSTREL_JOBS")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        if (end != text && *end == '\0' && value > 0 && text[0] != '-')
            return value < kMostJobs ? static_cast<unsigned>(value) : kMostJobs;
    }
    const unsigned cores = usable_processors();
    return cores < kMostJobs ? cores : kMostJobs;
}
