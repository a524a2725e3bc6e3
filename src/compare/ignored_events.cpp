#include "compare/ignored_events.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kSustainPedal = 64;
constexpr int kControllerOrder = 1;     // controller n sorts at 1 + n, the pedal at 0
constexpr int kDataEntryOrder = 150;
constexpr int kKeyPressureOrder = 200;
constexpr int kChannelPressureOrder = 201;
constexpr int kSysexOrder = 300;
constexpr int kMetaOrder = 400;         // + type
constexpr int kStrayOrder = 700;

struct Named {
    int number;
    const char* name;
};

const Named kControllerNames[] = {
    {0, "bank select"}, {1, "modulation"}, {2, "breath"}, {4, "foot pedal"}, {5, "portamento time"}, {7, "volume"}, {8, "balance"}, {10, "pan"}, {11, "expression"},
    {32, "bank select LSB"}, {38, "data entry LSB"}, {64, "sustain pedal"}, {65, "portamento"},
    {66, "sostenuto"}, {67, "soft pedal"}, {71, "resonance"}, {72, "release time"}, {73, "attack time"},
    {74, "brightness"}, {84, "portamento control"}, {92, "tremolo"}, {94, "celeste"}, {95, "phaser"},
    {96, "data increment"}, {97, "data decrement"}, {120, "all sound off"}, {121, "reset all controllers"},
    {123, "all notes off"}, {126, "mono mode"}, {127, "poly mode"},
};

const Named kMetaNames[] = {
    {0x00, "sequence number"}, {0x01, "text"}, {0x02, "copyright"}, {0x04, "instrument name"},
    {0x05, "lyric"}, {0x06, "marker"}, {0x07, "cue point"}, {0x20, "MIDI channel prefix"},
    {0x21, "MIDI port"}, {0x54, "SMPTE offset"}, {0x59, "key signature"}, {0x7F, "sequencer specific"},
};

template <std::size_t N>
std::string with_name(std::string text, const Named (&names)[N], int number)
{
    for (const Named& n : names)
        if (n.number == number)
            return text + " (" + n.name + ")";
    return text;
}

void count(std::vector<IgnoredKind>& kinds, int order, const std::string& kind, const IgnoredPlace& place)
{
    for (IgnoredKind& k : kinds)
        if (k.order == order) {
            ++k.count;
            return;
        }
    kinds.push_back({order, kind, 1, place.track, place.channel, place.tick});
}
}

std::string controller_text(int number)
{
    return with_name("controller " + std::to_string(number), kControllerNames, number);
}

void count_ignored_controller(std::vector<IgnoredKind>& kinds, int number, const IgnoredPlace& place)
{
    const int order = number == kSustainPedal ? 0 : kControllerOrder + number;
    count(kinds, order, controller_text(number), place);
}

void count_ignored_data_entry(std::vector<IgnoredKind>& kinds, const IgnoredPlace& place)
{
    count(kinds, kDataEntryOrder, "controller 6 (data entry of a parameter other than the bend range)", place);
}

void count_ignored_pressure(std::vector<IgnoredKind>& kinds, bool per_key, const IgnoredPlace& place)
{
    if (per_key)
        count(kinds, kKeyPressureOrder, "key pressure", place);
    else
        count(kinds, kChannelPressureOrder, "channel pressure", place);
}

void count_ignored_sysex(std::vector<IgnoredKind>& kinds, const IgnoredPlace& place)
{
    count(kinds, kSysexOrder, "system exclusive message", place);
}

void count_ignored_meta(std::vector<IgnoredKind>& kinds, int type, const IgnoredPlace& place)
{
    char text[32];
    std::snprintf(text, sizeof text, "meta event FF %02X", static_cast<unsigned>(type));
    count(kinds, kMetaOrder + type, with_name(text, kMetaNames, type), place);
}

void count_stray_byte(std::vector<IgnoredKind>& kinds, const IgnoredPlace& place)
{
    count(kinds, kStrayOrder, "byte that is no event", place);
}

void sort_ignored(std::vector<IgnoredKind>& kinds)
{
    std::sort(kinds.begin(), kinds.end(), [](const IgnoredKind& a, const IgnoredKind& b) { return a.order < b.order; });
}
