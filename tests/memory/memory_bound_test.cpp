// The largest inputs of each kind that once made the converter hold them
// whole: a long run of stray data bytes, a long title, a long configuration
// full of warnings, and a format 0 file of many short text events. Each is
// converted in memory with the console counted, not kept, and the heap that
// the conversion holds at once must stay far below the input's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"
#include "engine/convert_memory.h"
#include "heap_count.h"
#include "support/smf_builder.h"

namespace {
constexpr std::size_t kMegabyte = 1 << 20;
// What a conversion may hold besides its input: the channel buffers, the
// output image, the read windows and the log's pieces.
constexpr std::size_t kHeldLimit = 2 * kMegabyte;

// The console, counted: its size, its lines, and its last bytes.
struct CountedConsole {
    std::size_t size = 0;
    std::size_t lines = 0;
    std::string tail;
};

// Runs `work` with the console counted; the largest heap it held on top of
// what was in use before.
std::size_t heap_held_by(const std::function<void()>& work, CountedConsole& console)
{
    discard_message_log();
    set_console_sink([&console](std::string_view text) {
        console.size += text.size();
        console.lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        console.tail.append(text.substr(text.size() - std::min<std::size_t>(text.size(), 64)));
        if (console.tail.size() > 64)
            console.tail.erase(0, console.tail.size() - 64);
    });
    const std::size_t before = heap_in_use();
    reset_heap_peak();
    work();
    const std::size_t held = heap_peak() - before;
    set_console_sink(nullptr);
    discard_message_log();
    return held;
}

// Converts the song where it lies (it is not copied).
void convert(const Bytes& smf)
{
    auto config = std::make_unique<Configuration>();
    convert_smf_bytes(*config, ConversionSettings{}, smf);
}

Bytes format1_track(const Bytes& events)
{
    TrackBuilder t;
    t.bytes = events;
    return smf_file(1, 96, {t});
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}

TEST(MemoryBound, StrayDataBytesEachReportedAreNotHeld)
{
    const std::size_t count = 4 * kMegabyte;
    Bytes events = {0x00};
    for (std::size_t i = 0; i < count; ++i)
        events.push_back(static_cast<std::uint8_t>(i % 0x80));
    events.insert(events.end(), {0xFF, 0x2F, 0x00});
    Bytes song = format1_track(events);
    CountedConsole console;
    const std::size_t held = heap_held_by([&] { convert(song); }, console);
    EXPECT_EQ(console.lines, count + 3);   // a line each, the track's line and the closing lines
    EXPECT_TRUE(ends_with(console.tail, "abnormal code '7f'\n\n\n0 Channels in FM File\n"));
    EXPECT_LT(held, kHeldLimit);
}

TEST(MemoryBound, LongTitleIsEchoedWithoutBeingHeld)
{
    const std::size_t length = 16 * kMegabyte;
    TrackBuilder t;
    t.meta(0, 0x03, Bytes(length, 'T')).event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    Bytes song = smf_file(1, 96, {t});
    CountedConsole console;
    const std::size_t held = heap_held_by([&] { convert(song); }, console);
    EXPECT_GT(console.size, length);
    EXPECT_TRUE(ends_with(console.tail, "TTTT\".\n\n1 Channels in FM File\n"));
    EXPECT_LT(held, kHeldLimit);
}

TEST(MemoryBound, ConfigurationIsReadAsAStreamWithAllItsWarnings)
{
    std::string text;
    std::size_t warnings = 0;
    while (text.size() < 8 * kMegabyte) {
        text += "*program\n";
        for (int row = 0; row < 129; ++row, ++warnings)
            text += "1 0 1 0 0 0\n";
    }
    // The text is read where it stands, not copied.
    const ConfigSource source = [&text](std::int64_t offset, std::uint8_t* buffer, std::size_t size) {
        std::size_t count = std::min(size, text.size() - std::min(text.size(), static_cast<std::size_t>(offset)));
        std::copy_n(text.begin() + offset, count, buffer);
        return count;
    };
    CountedConsole console;
    const std::size_t held = heap_held_by(
        [&] {
            auto config = std::make_unique<Configuration>();
            read_configuration(*config, source);
            flush_message_log();
        },
        console);
    EXPECT_EQ(console.lines, warnings);
    EXPECT_TRUE(ends_with(console.tail, "prog:[128%]envelope\n"));
    EXPECT_LT(held, kHeldLimit);
}

TEST(MemoryBound, Format0SplitHoldsOnlyTheChannelEvents)
{
    TrackBuilder t;
    t.tempo(0, 500000).event(0, {0x90, 60, 100});
    while (t.bytes.size() < 8 * kMegabyte)
        t.meta_text(1, 0x01, "ab");
    t.event(0, {0x80, 60, 0}).end();
    Bytes song = smf_file(0, 96, {t});
    CountedConsole console;
    const std::size_t held = heap_held_by([&] { convert(song); }, console);
    EXPECT_TRUE(ends_with(console.tail, "\n2 Channels in FM File\n"));
    EXPECT_LT(held, kHeldLimit);
}
