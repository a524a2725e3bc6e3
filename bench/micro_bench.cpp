// Micro-benchmarks: the conversion of one file in memory, and the wait
// encoder on its own for each of its forms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"
#include "engine/channel_buffers.h"
#include "engine/convert_memory.h"
#include "engine/wait_encoder.h"

namespace {

// A file that cannot be opened yields an empty vector, not an error; convert_file_in_memory tests
// for that.
std::vector<std::uint8_t> read_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const Configuration& example_configuration()
{
    // Read once, at the first call, and shared by the benchmarks after that. Both callers ask for
    // it before their timing loop, so the reading is not timed.
    static const Configuration config = [] {
        Configuration c;
        std::string console;
        set_console_capture(&console);
        read_configuration(c, read_bytes(OSTREL_SOURCE_DIR "/examples/rzk.cfg"));
        discard_message_log();
        // This ends whatever capture is set, so a caller must fetch the configuration before it
        // sets its own, as convert_file_in_memory does.
        set_console_capture(nullptr);
        return c;
    }();
    return config;
}

void convert_file_in_memory(benchmark::State& state, const std::string& path)
{
    const Configuration& config = example_configuration();
    const std::vector<std::uint8_t> smf = read_bytes(path);
    if (smf.empty()) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    std::string console;
    set_console_capture(&console);
    std::size_t image_size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> image = convert_smf_bytes(config, ConversionSettings{}, smf);
        image_size = image.size();
        benchmark::DoNotOptimize(image.data());
        // Emptied each time, so that captured text does not pile up over the iterations.
        console.clear();
    }
    set_console_capture(nullptr);
    // The rate counts the bytes of the song read, not those of the image, whose size goes to the
    // counter below.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * smf.size()));
    state.counters["fm_bytes"] = static_cast<double>(image_size);
}

void BM_ConvertDemoSong(benchmark::State& state)
{
    convert_file_in_memory(state, OSTREL_SOURCE_DIR "/examples/demo.mid");
}
BENCHMARK(BM_ConvertDemoSong);

// One slot's waits, `kWaitsPerRound` at a time: each wait closes the item
// that the slot's stream ends with, and a new item follows it.
constexpr int kWaitsPerRound = 100;

// The values travel as benchmark arguments and come back through state.range(0).
enum WaitCase { DefaultLength, NewDefault, PlainLength, LongRest, TiedNote };

void BM_EmitWait(benchmark::State& state)
{
    const auto which = static_cast<WaitCase>(state.range(0));
    auto cv = std::make_unique<Conversion>(example_configuration(), SmfReader{});
    const bool sounding = which == TiedNote;
    const std::uint8_t item = sounding ? 0x30 : 0x75;
    for (auto _ : state) {
        // Each round starts again from a fresh slot and stream, so its work does not depend on how
        // many rounds ran before.
        cv->slots.slot[0] = Slot{};
        cv->slots.slot[0].note = sounding ? 60 : 0;
        reset_stream(cv->streams.stream[0]);
        // The first wait needs an item to close too.
        append_byte(*cv, 0, item);
        for (int i = 0; i < kWaitsPerRound; ++i) {
            std::int32_t wait = 24;
            switch (which) {
            case DefaultLength: wait = 24; break;
            // For i = 0 to 2 the wait is 12, for 3 to 5 it is 13, for 6 to 8 it is 12 again.
            case NewDefault: wait = 12 + (i / 3) % 2; break;   // three alike, then the next value
            case PlainLength: wait = 150; break;
            case LongRest: wait = 1000; break;
            case TiedNote: wait = 1000; break;
            }
            emit_wait(*cv, wait, 0);
            append_byte(*cv, 0, item);
        }
        benchmark::DoNotOptimize(cv->streams.stream[0].cursor);
    }
    // An item here is one wait, so the reported rate is waits per second, with the appends and the
    // reset included in the time.
    state.SetItemsProcessed(state.iterations() * kWaitsPerRound);
}
BENCHMARK(BM_EmitWait)
    ->ArgName("form")
    ->Arg(DefaultLength)
    ->Arg(NewDefault)
    ->Arg(PlainLength)
    ->Arg(LongRest)
    ->Arg(TiedNote);

}  // namespace

BENCHMARK_MAIN();
