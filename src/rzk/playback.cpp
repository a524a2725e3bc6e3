#include "rzk/playback.h"

namespace {
struct RepeatFrame {
    std::size_t body = 0;        // index of the first item of the section
    std::uint32_t remaining = 0; // passes still to play after the current one
};

// The commands that a rendering needs to see in time.
bool played_kind(std::uint8_t byte, PlayedKind& kind)
{
    switch (byte) {
    case cmd::kLevel: kind = PlayedKind::Level; return true;
    case cmd::kPan: kind = PlayedKind::Pan; return true;
    case cmd::kTempo: kind = PlayedKind::Tempo; return true;
    case cmd::kTimeSignature: kind = PlayedKind::TimeSignature; return true;
    case cmd::kText: kind = PlayedKind::Text; return true;
    case cmd::kDetune:
    case cmd::kDetuneWide: kind = PlayedKind::Detune; return true;
    case cmd::kModulation:
    case cmd::kModulationOff: kind = PlayedKind::Modulation; return true;
    case cmd::kVoice: kind = PlayedKind::Voice; return true;
    default: return false;
    }
}

PlayedEvent played_event(const StreamItem& item, PlayedKind kind)
{
    PlayedEvent event;
    event.kind = kind;
    switch (kind) {
    case PlayedKind::Level:
    case PlayedKind::Voice: event.value = item.operands[0]; break;
    case PlayedKind::Pan: event.value = operand_s8(item, 0); break;
    case PlayedKind::Tempo: event.value = operand_u16(item); break;
    case PlayedKind::TimeSignature:
        event.value = item.operands[2];
        event.value2 = item.operands[3];
        break;
    case PlayedKind::Text: event.text.assign(item.operands.begin() + 1, item.operands.end()); break;
    case PlayedKind::Detune: event.value = operand_detune(item); break;
    case PlayedKind::Modulation: event.value = item.byte == cmd::kModulation ? item.operands[0] : 0; break;
    }
    return event;
}
}

ChannelPlayback play_channel(const ChannelWalk& walk, std::uint64_t step_limit)
{
    ChannelPlayback play;
    play.timing.resize(walk.items.size());
    for (const StreamItem& item : walk.items) {
        if (item.byte == cmd::kDrumMode)
            play.drum = true;
        if (item.byte == cmd::kText && !play.has_name) {
            play.has_name = true;
            play.name.assign(item.operands.begin() + 1, item.operands.end());
        }
    }

    std::uint64_t time = 0;
    std::uint32_t default_length = kInitialDefaultLength;
    int level = -1;
    long sounding = -1;        // index in play.notes of the note that may be tied on
    bool tie_pending = false;
    std::vector<RepeatFrame> repeats;
    std::uint64_t& steps = play.steps;

    for (std::size_t i = 0; i < walk.items.size(); ++i) {
        if (steps == step_limit) {
            play.complete = false;
            break;
        }
        ++steps;
        const StreamItem& item = walk.items[i];
        ItemTiming& timing = play.timing[i];
        const bool first_pass = !timing.reached;
        if (first_pass) {
            timing.reached = true;
            timing.time = time;
        }
        if (item.kind == ItemKind::Note || item.kind == ItemKind::Rest) {
            std::uint32_t length = item.open ? 0 : item.default_length ? default_length : item.length;
            // The converter writes no length for the note open when the track
            // ended; it still sounds, for the default length in force.
            std::uint32_t sounding_length = item.open ? default_length : length;
            if (first_pass)
                timing.length = length;
            if (item.kind == ItemKind::Rest) {
                sounding = -1;
            } else if (tie_pending && sounding >= 0 && play.notes[sounding].pitch == item.pitch &&
                       play.notes[sounding].start + play.notes[sounding].length == time) {
                play.notes[sounding].length += sounding_length;
            } else if (sounding_length > 0) {
                PlayedNote note;
                note.start = time;
                note.length = sounding_length;
                note.pitch = item.pitch;
                note.level = level;
                note.sequence = steps;
                play.notes.push_back(note);
                sounding = static_cast<long>(play.notes.size()) - 1;
            } else {
                sounding = -1;
            }
            tie_pending = false;
            time += length;
        } else if (item.kind == ItemKind::Command) {
            switch (item.byte) {
            case cmd::kTie: tie_pending = true; break;
            case cmd::kDefaultLength: default_length = item.operands[0]; break;
            case cmd::kRepeatBegin:
                // A count of 0, which the converter never writes, plays the section once.
                repeats.push_back({i + 1, item.operands[0] > 0 ? item.operands[0] - 1u : 0u});
                break;
            case cmd::kRepeatEnd:
                if (!repeats.empty()) {
                    if (repeats.back().remaining > 0) {
                        --repeats.back().remaining;
                        i = repeats.back().body - 1;
                        continue;
                    }
                    repeats.pop_back();
                }
                break;
            default: break;
            }
            if (item.byte == cmd::kLevel)
                level = item.operands[0];
            PlayedKind kind;
            if (played_kind(item.byte, kind)) {
                PlayedEvent event = played_event(item, kind);
                event.time = time;
                event.sequence = steps;
                play.events.push_back(event);
            }
        }
        timing.done_time = time;
    }
    play.end_time = time;
    return play;
}
