/*
 * Tallies passed-over events in a list the caller owns. Each counting function turns its event
 * into a sort order and a text and hands both to one shared helper, which finds the entry by the
 * order alone. Sorting comes last and puts the kinds in the order of those numbers.
 */
#include "compare/ignored_events.h"

#include <algorithm>
#include <cstdio>

#include "smf/midi_rules.h"

namespace {
constexpr int kControllerOrder = 1;     // controller n sorts at 1 + n, the pedal at 0
constexpr int kDataEntryOrder = 150;
constexpr int kKeyPressureOrder = 200;
constexpr int kChannelPressureOrder = 201;
constexpr int kSysexOrder = 300;
constexpr int kMetaOrder = 400;         // + type
constexpr int kStrayOrder = 700;

std::string with_name(std::string text, const char* name)
{
    return name ? text + " (" + name + ")" : text;
}

// The order is the identity of a kind: two events with one order share an entry, and the text and
// place of the first one counted stay. A new kind therefore needs an order of its own.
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
    return with_name("controller " + std::to_string(number), midi::controller_name(number));
}

void count_ignored_controller(std::vector<IgnoredKind>& kinds, int number, const IgnoredPlace& place)
{
    const int order = midi::controller_use(number) == midi::ControllerUse::SustainPedal ? 0 : kControllerOrder + number;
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
    const midi::MetaRule* rule = midi::find_meta_rule(type);
    // The type keeps unnamed meta events apart too; type FF gives 655, still below the stray bytes
    // at 700.
    count(kinds, kMetaOrder + type, with_name(text, rule ? rule->name : nullptr), place);
}

void count_stray_byte(std::vector<IgnoredKind>& kinds, const IgnoredPlace& place)
{
    count(kinds, kStrayOrder, "byte that is no event", place);
}

void sort_ignored(std::vector<IgnoredKind>& kinds)
{
    // No two entries made by the counting above share an order, so an unstable sort still gives
    // one fixed result.
    std::sort(kinds.begin(), kinds.end(), [](const IgnoredKind& a, const IgnoredKind& b) { return a.order < b.order; });
}
