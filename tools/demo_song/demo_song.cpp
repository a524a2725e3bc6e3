// Writes the demo song examples/demo.mid: an eight-bar format 1 Standard MIDI
// File with a conductor track and melody, chords, bass and drum tracks.
// The output depends on nothing but this code, so regenerating it gives the
// same bytes every time.
//
//   demo_song [output.mid]        (default: demo.mid)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/whole_output.h"
#include "smf_write/smf_write.h"

namespace {

using Bytes = SmfBytes;

constexpr std::uint16_t Division = 480;            // ticks per quarter note
constexpr std::uint32_t Quarter = Division;
constexpr std::uint32_t Bar = 4 * Quarter;         // 4/4 throughout
constexpr std::uint32_t SongBars = 8;
constexpr std::uint32_t SongEnd = SongBars * Bar;
constexpr std::uint32_t MicrosecondsPerQuarter = 500000;   // 120 bpm
const char SongTitle[] = "Ostrel Demo Song";

struct Event {
    std::uint32_t tick;
    // At one tick, note-offs (0) go before everything else (1), so that a
    // note ending where the next one starts never overlaps it.
    int order;
    Bytes bytes;
};

struct Track {
    std::vector<Event> events;
};

// The song's meta events all stand at the start of their track.
void add_meta(Track& track, std::uint8_t type, const Bytes& data)
{
    Bytes bytes;
    put_meta(bytes, type, data.data(), data.size());
    track.events.push_back({0, 1, bytes});
}

void add_track_name(Track& track, const std::string& name)
{
    add_meta(track, 0x03, Bytes(name.begin(), name.end()));
}

// channel is 1 to 16, as musicians count them.
std::uint8_t status(std::uint8_t kind, int channel)
{
    return static_cast<std::uint8_t>(kind | (channel - 1));
}

void add_program(Track& track, int channel, std::uint8_t program)
{
    track.events.push_back({0, 1, {status(0xC0, channel), program}});
}

void add_controller(Track& track, int channel, std::uint8_t controller, std::uint8_t value)
{
    track.events.push_back({0, 1, {status(0xB0, channel), controller, value}});
}

void add_note(Track& track, int channel, std::uint32_t tick, std::uint32_t length,
              std::uint8_t key, std::uint8_t velocity)
{
    track.events.push_back({tick, 1, {status(0x90, channel), key, velocity}});
    track.events.push_back({tick + length, 0, {status(0x80, channel), key, 0x40}});
}

// Every track ends with its end-of-track event at the end of the last bar.
Bytes track_events(Track track)
{
    std::stable_sort(track.events.begin(), track.events.end(),
                     [](const Event& a, const Event& b) {
                         return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
                     });
    Bytes data;
    std::uint32_t now = 0;
    for (const Event& event : track.events) {
        put_vlq(data, event.tick - now);
        now = event.tick;
        data.insert(data.end(), event.bytes.begin(), event.bytes.end());
    }
    put_end_event(data, SongEnd - now);
    return data;
}

Track conductor_track()
{
    Track track;
    add_track_name(track, SongTitle);
    add_meta(track, 0x51,
             {static_cast<std::uint8_t>(MicrosecondsPerQuarter >> 16),
              static_cast<std::uint8_t>(MicrosecondsPerQuarter >> 8),
              static_cast<std::uint8_t>(MicrosecondsPerQuarter)});
    // 4/4, a click every quarter note, eight 32nds to a quarter.
    add_meta(track, 0x58, {0x04, 0x02, 0x18, 0x08});
    return track;
}

// C major, one chord per bar, F and G sharing bar 7.
struct Chord {
    std::uint32_t start;
    std::uint32_t length;
    std::uint8_t root;      // bass key
    std::uint8_t keys[3];   // the chord, close position around middle C
};

const Chord Progression[] = {
    {0 * Bar, Bar, 36, {60, 64, 67}},                  // C
    {1 * Bar, Bar, 33, {57, 60, 64}},                  // Am
    {2 * Bar, Bar, 41, {53, 57, 60}},                  // F
    {3 * Bar, Bar, 43, {55, 59, 62}},                  // G
    {4 * Bar, Bar, 36, {60, 64, 67}},                  // C
    {5 * Bar, Bar, 33, {57, 60, 64}},                  // Am
    {6 * Bar, Bar / 2, 41, {53, 57, 60}},              // F
    {6 * Bar + Bar / 2, Bar / 2, 43, {55, 59, 62}},    // G
    {7 * Bar, Bar, 36, {60, 64, 67}},                  // C
};

Track melody_track()
{
    // Key and length in quarter notes, one bar after the other.
    struct Step {
        std::uint8_t key;
        std::uint32_t quarters;
    };
    const Step tune[] = {
        {76, 1}, {74, 1}, {72, 1}, {76, 1},
        {81, 2}, {79, 1}, {76, 1},
        {77, 1}, {81, 1}, {84, 1}, {81, 1},
        {79, 3}, {74, 1},
        {76, 1}, {79, 1}, {84, 1}, {83, 1},
        {81, 1}, {76, 1}, {72, 1}, {76, 1},
        {77, 1}, {81, 1}, {79, 1}, {83, 1},
        {84, 4},
    };
    const int channel = 1;
    Track track;
    add_track_name(track, "Melody");
    add_program(track, channel, 73);          // flute
    add_controller(track, channel, 7, 100);   // volume
    add_controller(track, channel, 10, 64);   // pan: centre
    std::uint32_t tick = 0;
    for (const Step& step : tune) {
        const std::uint32_t length = step.quarters * Quarter;
        // Played slightly detached: each note stops an eighth of a quarter early.
        add_note(track, channel, tick, length - Quarter / 8, step.key, 100);
        tick += length;
    }
    return track;
}

Track chords_track()
{
    const int channel = 2;
    Track track;
    add_track_name(track, "Chords");
    add_program(track, channel, 48);          // string ensemble
    add_controller(track, channel, 7, 80);
    add_controller(track, channel, 10, 40);   // pan: left of centre
    for (const Chord& chord : Progression)
        for (std::uint8_t key : chord.keys)
            add_note(track, channel, chord.start, chord.length, key, 72);
    return track;
}

Track bass_track()
{
    const int channel = 3;
    Track track;
    add_track_name(track, "Bass");
    add_program(track, channel, 33);          // fingered electric bass
    add_controller(track, channel, 7, 100);
    add_controller(track, channel, 10, 88);   // pan: right of centre
    // Root, octave, fifth, octave on the quarter notes of each chord.
    const int pattern[] = {0, 12, 7, 12};
    for (const Chord& chord : Progression) {
        for (std::uint32_t beat = 0; beat < chord.length / Quarter; ++beat) {
            const auto key = static_cast<std::uint8_t>(chord.root + pattern[beat % 4]);
            add_note(track, channel, chord.start + beat * Quarter, Quarter * 3 / 4, key,
                     beat == 0 ? 104 : 90);
        }
    }
    return track;
}

Track drum_track()
{
    const int channel = 10;
    const std::uint8_t Kick = 36, Snare = 38, ClosedHiHat = 42;
    const std::uint32_t Hit = Quarter / 4;
    Track track;
    add_track_name(track, "Drums");
    add_program(track, channel, 0);           // standard kit
    add_controller(track, channel, 7, 110);
    for (std::uint32_t bar = 0; bar < SongBars; ++bar) {
        const std::uint32_t start = bar * Bar;
        for (std::uint32_t eighth = 0; eighth < 8; ++eighth)
            add_note(track, channel, start + eighth * Quarter / 2, Hit, ClosedHiHat,
                     eighth % 2 == 0 ? 90 : 64);
        add_note(track, channel, start, Hit, Kick, 110);
        add_note(track, channel, start + 2 * Quarter, Hit, Kick, 100);
        if (bar % 2 == 1)   // a pickup kick before the next bar
            add_note(track, channel, start + 3 * Quarter + Quarter / 2, Hit, Kick, 84);
        add_note(track, channel, start + Quarter, Hit, Snare, 100);
        add_note(track, channel, start + 3 * Quarter, Hit, Snare, 104);
    }
    return track;
}

Bytes song()
{
    const Track tracks[] = {conductor_track(), melody_track(), chords_track(), bass_track(),
                            drum_track()};
    std::vector<Bytes> chunks;
    for (const Track& track : tracks)
        chunks.push_back(track_events(track));
    return smf_file(1, Division, chunks);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: demo_song [output.mid]\n");
        return 2;
    }
    const std::string path = argc == 2 ? argv[1] : "demo.mid";
    try {
        const Bytes bytes = song();
        // Written whole: an interrupted run leaves an older demo song as it was.
        install_interrupt_cleanup();
        WholeOutput out(path);
        if (!out.write(bytes.data(), bytes.size()) || !out.commit()) {
            std::fprintf(stderr, "demo_song: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("demo_song: wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "demo_song: out of memory\n");
        return 1;
    }
    return 0;
}
