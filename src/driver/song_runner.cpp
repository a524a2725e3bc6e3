#include "driver/song_runner.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "base/console.h"
#include "base/message_log.h"
#include "base/thread_text.h"
#include "driver/song_steps.h"
#include "platform/platform.h"

namespace {
// A song converted ahead of its turn has its text held until then; one that
// prints more than this (crafted inputs print megabytes) is converted again
// in its turn, printing as it goes, so that memory stays bounded.
constexpr std::size_t kHeldTextLimit = 256 * 1024;
struct HeldTextFull {};

// A song converted ahead: its input as it was opened then, its output's
// target as it was then, and what the conversion printed and made: the
// output written, not yet in place.
struct Ahead {
    bool done = false;
    bool usable = false;   // opened, and converted or failed with its text whole
    bool failed = false;   // a check of the output or the conversion ended through fatal_exit
    FileIdentity input;
    TargetName target;
    // How many songs had been dealt with when its input and output were
    // looked at: the outputs of the later ones may since have replaced
    // either.
    std::size_t dealt_with_before = 0;
    std::string text;
    std::optional<SongOutput> output;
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
    // However the batch ends, its workers stop taking songs and are waited
    // for, each after the one that started it.
    ~Batch()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            stopping = true;
            room.notify_all();
        }
        for (WorkerHandle& worker : workers)
            worker.reset();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    std::mutex lock;
    std::condition_variable room;    // for the workers: a song may be taken
    std::condition_variable ready;   // for this thread: a song converted ahead
    std::size_t next = 0;        // the next song for a worker
    std::size_t dealt_with = 0;  // songs whose text and output are done with
    bool stopping = false;
    std::vector<Ahead> ahead;
    // Each filled by the thread that starts that worker, before that thread
    // ends.
    std::vector<WorkerHandle> workers;
};

void convert_ahead(Batch& batch, const Song& song, Ahead& result, ChannelStreamTable& buffers)
{
    OpenInput in = try_open_input(song);
    if (!in.file)
        return;   // converted in its turn, where the open error is printed
    result.input = input_file_identity(*in.file);
    const OutputTarget target = examine_output_target(song.output);
    result.target = target_name_of(target);
    // A device or a FIFO is written where it is, so in turn.
    if (target.facts.exists && !target.facts.ordinary)
        return;
    discard_message_log();
    set_console_sink([&result](std::string_view text) {
        if (result.text.size() + text.size() > kHeldTextLimit)
            throw HeldTextFull();
        result.text.append(text);
    });
    try {
        SongOutput output = create_output(result.input, song, target);
        const std::vector<std::uint8_t> image = convert_input(in, batch.config, batch.settings, buffers);
        if (!output.file.write(image.data(), image.size())) {
            console_printf("ERROR! Unable to write %s\n", output.name.c_str());
            fatal_exit();
        }
        result.output.emplace(std::move(output));
        result.usable = true;
    } catch (const FatalExit&) {
        result.usable = true;
        result.failed = true;
    } catch (const HeldTextFull&) {
    } catch (const std::bad_alloc&) {
    }
    set_console_sink(nullptr);
    discard_message_log();
    if (!result.usable || result.failed)
        buffers = ChannelStreamTable();
    if (!result.usable)
        result.text.clear();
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

// Worker k starts workers 2k + 1 and 2k + 2 before it takes a song: one
// thread that starts many in a row waits for each (15 take over a millisecond
// on a machine of 15 cores, against a tenth of that as a tree), and this
// thread has the first songs to print and put in place meanwhile. A worker
// that cannot be started leaves the batch to fewer.
bool start_worker(Batch& batch, std::size_t k)
{
    batch.workers[k] = start_worker_thread([&batch, k] {
        for (std::size_t child : {2 * k + 1, 2 * k + 2})
            if (child < batch.workers.size())
                start_worker(batch, child);
        ThreadTextScope own_text;
        work(batch);
    });
    return batch.workers[k] != nullptr;
}

// Prints what the song printed when converted ahead and puts its output in
// place, as converting it now would.
SongResult settle(Ahead& ahead)
{
    SongResult result;
    console_print(ahead.text);
    if (ahead.failed)
        return result;
    SongOutput& output = *ahead.output;
    if (!output.file.commit()) {
        console_printf("ERROR! Unable to write %s\n", output.name.c_str());
        return result;
    }
    console_print("\n");
    result.converted = true;
    result.target = output.target;
    return result;
}

// This thread prints and puts in place each song in turn, converted ahead by
// the workers, which are running, or converted here in its turn.
std::size_t convert_in_parallel(Batch& batch, const RunOptions& options)
{
    const std::vector<Song>& songs = batch.songs;
    // The ordinary files that the outputs put in place replaced, by song.
    std::vector<SongResult> results(songs.size());
    ChannelStreamTable buffers;
    std::size_t converted = 0;
    for (std::size_t k = 0; k < songs.size(); ++k) {
        const Song& song = songs[k];
        console_printf("> %s\n", song.announced.c_str());
        Ahead ahead;
        bool taken = true;
        {
            std::unique_lock<std::mutex> held(batch.lock);
            // A song that no worker has taken yet (the first, while they
            // start) is converted here rather than waited for.
            if (batch.next <= k) {
                batch.next = k + 1;
                taken = false;
            } else {
                batch.ready.wait(held, [&] { return batch.ahead[k].done; });
                ahead = std::move(batch.ahead[k]);
            }
        }
        // Converted ahead from an input or towards an output that an earlier
        // output may have replaced since, or while this thread's log still
        // holds messages that the song's first lines print (the
        // configuration's warnings): converted again, now.
        bool again = !taken || !ahead.usable || !message_log_is_empty();
        for (std::size_t j = ahead.dealt_with_before; j < k && !again; ++j) {
            const TargetName& earlier = results[j].target;
            again = results[j].converted && (may_be_one_file(earlier, ahead.target) ||
                                             (earlier.exists && earlier.identity == ahead.input));
        }
        if (again) {
            ahead.output.reset();
            results[k] = convert_song(song, batch.config, batch.settings, buffers);
        } else {
            results[k] = settle(ahead);
        }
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
    return converted;
}

std::size_t convert_in_turn(const std::vector<Song>& songs, const Configuration& config,
                            const ConversionSettings& settings, const RunOptions& options)
{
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
}

std::size_t convert_songs(const std::vector<Song>& songs, const Configuration& config,
                          const ConversionSettings& settings, const RunOptions& options)
{
    if (options.jobs > 1 && songs.size() > 1) {
        // Each song converted ahead holds an unfinished output: no more of
        // them than the interrupt clean-up keeps track of.
        const std::size_t window = std::min<std::size_t>(2 * static_cast<std::size_t>(options.jobs),
                                                         kUnfinishedOutputsTracked - 8);
        Batch batch(songs, config, settings, window);
        // This thread converts the first song itself while they start. A
        // worker is started for every four songs at most: a new thread may
        // wait a millisecond for a processor of its own, the time this
        // thread takes to convert four songs, and every thread more wakes
        // one more processor (31 songs on 15 cores: 8 workers took three
        // quarters of the time that 15 took).
        batch.workers.resize(std::min<std::size_t>({options.jobs, songs.size() - 1, (songs.size() + 3) / 4}));
        if (start_worker(batch, 0))
            return convert_in_parallel(batch, options);
    }
    return convert_in_turn(songs, config, settings, options);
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
