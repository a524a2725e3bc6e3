// The events that the conversion passes over, counted by kind: controllers
// by number (the sustain pedal first), key and channel pressure, system
// exclusive messages other than the rhythm-part and bend-range ones, meta
// events by type, and bytes that are no event at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A kind of event the conversion passes over, counted, with its first place.
struct IgnoredKind {
    int order = 0;               // sorts the kinds: the sustain pedal first
    std::string kind;
    long count = 0;
    int track = 1;               // as the converter counts tracks
    int channel = 0;             // 0 for events of no MIDI channel
    std::int64_t tick = 0;
};


struct IgnoredPlace {
    int track = 1;               // as the converter counts tracks
    int channel = 0;
    std::int64_t tick = 0;
};

// "controller 7 (volume)", the name where it has one.
std::string controller_text(int number);

void count_ignored_controller(std::vector<IgnoredKind>& kinds, int number, const IgnoredPlace& place);
// Data entry while a parameter other than the bend range is selected.
void count_ignored_data_entry(std::vector<IgnoredKind>& kinds, const IgnoredPlace& place);
void count_ignored_pressure(std::vector<IgnoredKind>& kinds, bool per_key, const IgnoredPlace& place);
void count_ignored_sysex(std::vector<IgnoredKind>& kinds, const IgnoredPlace& place);
void count_ignored_meta(std::vector<IgnoredKind>& kinds, int type, const IgnoredPlace& place);
void count_stray_byte(std::vector<IgnoredKind>& kinds, const IgnoredPlace& place);

void sort_ignored(std::vector<IgnoredKind>& kinds);
