/*
 * Turns the walked items of a channel into notes and events with absolute times. play_channel
 * first asks map_repeats which repeat commands pair up, then runs through the items with a stack
 * of frames, jumping back for each further pass or over a section that holds nothing to keep. The
 * caller's budget is drawn down as it goes, so one budget handed to several calls limits them
 * together. time_item does the timing alone: it never jumps, and adds the later passes of a
 * section by arithmetic when it reaches the section's end.
 */
#include "rzk/playback.h"

namespace {
// One section being played pass by pass; the innermost is last in `frames`.
struct RepeatFrame {
    std::size_t section = 0;
    std::uint32_t remaining = 0; // passes still to play after the current one
};

// Brings commands that share a kind to one form: both modulation commands become a depth, with 0
// for the one that switches it off. A text is a view into the item's operands without their first
// byte, not a copy.
PlayedEvent played_event(const StreamItem& item, PlayedKind kind)
{
    PlayedEvent event;
    event.kind = kind;
    switch (kind) {
    case PlayedKind::Level:
    case PlayedKind::Voice:
    case PlayedKind::Envelope:
    case PlayedKind::DrumPitch: event.value = item.operands[0]; break;
    case PlayedKind::Pan: event.value = operand_s8(item, 0); break;
    case PlayedKind::Tempo: event.value = operand_u16(item); break;
    case PlayedKind::TimeSignature:
        event.value = item.operands[2];
        event.value2 = item.operands[3];
        break;
    case PlayedKind::Text: event.text = {item.operands.data + 1, item.operands.count - 1}; break;
    case PlayedKind::Detune: event.value = operand_detune(item); break;
    case PlayedKind::Modulation: event.value = item.byte == cmd::kModulation ? item.operands[0] : 0; break;
    }
    return event;
}

// A section the playback need not play pass by pass: nothing in it is kept,
// and (for a rendering) no tie in it can join notes around it.
bool can_step_over(const RepeatSection& s, PlaybackKeeps keeps)
{
    if (keeps == PlaybackKeeps::TimeSignatures)
        return !(s.contents & kHoldsSignature);
    // Rests and default lengths may remain, since section_length and default_length_after account
    // for both without playing them.
    return !(s.contents & (kHoldsNote | kHoldsTie | kHoldsEvent));
}

std::string too_long(std::uint64_t limit, const char* what)
{
    return "the playback is too long to render: more than " + std::to_string(limit) + " " + what;
}

std::string too_much_kept()
{
    return too_long(kPlaybackKeepLimit, "notes, events and text bytes, repeats unrolled");
}
}

ChannelPlayback play_channel(const ChannelWalk& walk, PlaybackKeeps keeps, PlaybackBudget& budget)
{
    ChannelPlayback play;
    for (const StreamItem& item : walk.items) {
        if (item.byte == cmd::kDrumMode)
            play.drum = true;
        if (item.byte == cmd::kTrackIndex && play.track_index < 0)
            play.track_index = item.operands[0];
        if (item.byte == cmd::kText && !play.has_name) {
            play.has_name = true;
            play.name.assign(item.operands.begin() + 1, item.operands.end());
        }
    }
    const RepeatMap repeats = map_repeats(walk);
    const bool keep_all = keeps == PlaybackKeeps::Everything;

    std::uint64_t time = 0;
    std::uint32_t default_length = fm_limits::kInitialDefaultLength;
    std::int32_t level = -1;
    long sounding = -1;        // index in play.notes of the note that may be tied on
    bool tie_pending = false;
    std::uint64_t sequence = 0;
    std::vector<RepeatFrame> frames;

    for (std::size_t i = 0; i < walk.items.size(); ++i) {
        // Tested before each item, so time passes the limit by one item or stepped-over section at
        // most, and the plain addition for notes and rests below cannot wrap.
        if (time > kPlaybackTickLimit) {
            play.error = too_long(kPlaybackTickLimit, "ticks");
            break;
        }
        // Outside repeat sections every item plays once: the walk bounds them.
        if (!frames.empty()) {
            if (budget.steps == 0) {
                play.error = too_long(kPlaybackStepLimit, "items played in repeat sections");
                break;
            }
            --budget.steps;
        }
        // Counts items as played, not their place in the stream, so a later pass gets higher
        // numbers. Notes and events share the count, which is what lets note_voices order them
        // against each other.
        ++sequence;
        const StreamItem& item = walk.items[i];
        if (item.kind == ItemKind::Note || item.kind == ItemKind::Rest) {
            // An open item moves time by 0.
            std::uint32_t length = item.open ? 0 : item.default_length ? default_length : item.length;
            // The converter writes no length for the note open when the track
            // ended; it still sounds, for the default length in force.
            std::uint32_t sounding_length = item.open ? default_length : length;
            // When only time signatures are kept no note is stored, but time still advances below.
            if (item.kind == ItemKind::Rest || !keep_all) {
                sounding = -1;
            } else if (tie_pending && sounding >= 0 && play.notes[sounding].pitch == item.pitch &&
                       play.notes[sounding].start + play.notes[sounding].length == time) {
                // The joined note keeps the start, level and sequence of its attack and costs no
                // budget: 48 ticks tied to 48 give one note of 96. A different pitch or a gap in
                // time strikes a new note instead.
                play.notes[sounding].length += sounding_length;
            } else if (sounding_length > 0) {
                if (budget.kept == 0) {
                    play.error = too_much_kept();
                    break;
                }
                --budget.kept;
                PlayedNote note;
                note.start = time;
                note.length = sounding_length;
                note.pitch = item.pitch;
                note.level = level;
                note.sequence = sequence;
                play.notes.push_back(note);
                sounding = static_cast<long>(play.notes.size()) - 1;
            } else {
                sounding = -1;
            }
            // A tie reaches only the next note or rest, whether or not it joined anything.
            tie_pending = false;
            time += length;
            continue;
        }
        if (item.kind != ItemKind::Command)
            continue;
        // -1 for a repeat command without a partner, which then has no effect on the playback.
        const std::int32_t section = repeats.section_of[i];
        switch (item.byte) {
        case cmd::kTie: tie_pending = true; break;
        case cmd::kDefaultLength: default_length = item.operands[0]; break;
        case cmd::kLevel: level = item.operands[0]; break;
        case cmd::kRepeatBegin:
            if (section >= 0) {
                const RepeatSection& s = repeats.sections[static_cast<std::size_t>(section)];
                if (can_step_over(s, keeps)) {
                    // The length must be taken before default_length is replaced, because the
                    // first pass starts with the old value.
                    time = saturating_add(time, section_length(s, default_length));
                    default_length = default_length_after(s, default_length);
                    // A rest inside would have ended the sounding note and used up a pending tie,
                    // so stepping over it must do the same.
                    if (s.contents & kHoldsRest) {
                        sounding = -1;
                        tie_pending = false;
                    }
                    // The loop's increment then moves past the closing command, so no frame is
                    // needed for this section.
                    i = s.end;
                } else {
                    // With 3 passes, `remaining` starts at 2; the closing command jumps back at 2
                    // and at 1, and pops the frame at 0.
                    frames.push_back({static_cast<std::size_t>(section), s.passes - 1});
                }
            }
            break;
        case cmd::kRepeatEnd:
            if (section >= 0) {
                // The section this 0x61 closes is the innermost one playing.
                if (frames.back().remaining > 0) {
                    --frames.back().remaining;
                    // The increment lands on the item after the opening command, so no second
                    // frame is pushed for the same section.
                    i = repeats.sections[frames.back().section].begin;
                } else {
                    frames.pop_back();
                }
            }
            break;
        default: break;
        }
        // Level is both state for later notes and an event, so this comes after the switch. `item`
        // still refers to the repeat command when the switch has moved `i`, and repeat commands
        // are not events.
        if (is_played_event(item.byte) && (keep_all || item.byte == cmd::kTimeSignature)) {
            PlayedEvent event = played_event(item, find_played_command(item.byte)->kind);
            // A text of 10 bytes costs 11 units. The comparison comes before the subtraction
            // because the budget is unsigned and would wrap.
            const std::uint64_t units = 1 + event.text.size();
            if (budget.kept < units) {
                play.error = too_much_kept();
                break;
            }
            budget.kept -= units;
            event.time = time;
            event.sequence = sequence;
            play.events.push_back(event);
        }
    }
    // The last item can cross the limit after the loop's own test.
    if (play.error.empty() && time > kPlaybackTickLimit)
        play.error = too_long(kPlaybackTickLimit, "ticks");
    play.end_time = time;
    return play;
}

// Relies on the clock having seen the items in order from index 0, each once; skipping one would
// shift every later time.
ItemTiming time_item(const ChannelWalk& walk, const RepeatMap& repeats, std::size_t index, FirstPassClock& clock)
{
    const StreamItem& item = walk.items[index];
    ItemTiming timing;
    // Set before the clock moves, so the item that crosses the limit still counts as reached and
    // only those after it do not.
    timing.reached = !clock.past_limit;
    timing.time = clock.time;
    if (item.kind == ItemKind::Note || item.kind == ItemKind::Rest) {
        timing.length = item.open ? 0 : item.default_length ? clock.default_length : item.length;
        clock.time = saturating_add(clock.time, timing.length);
    } else if (item.byte == cmd::kDefaultLength) {
        clock.default_length = item.operands[0];
    } else if (item.byte == cmd::kRepeatEnd && repeats.section_of[index] >= 0) {
        // The first pass is done; the others start with the default length
        // that it left.
        const RepeatSection& s = repeats.sections[static_cast<std::size_t>(repeats.section_of[index])];
        // Nested sections are already folded into `fixed` and `per_default`. With fixed 10,
        // per_default 2, a default length of 48 and 3 passes, a pass lasts 106 and the clock gains
        // 212 for the two still to come.
        std::uint64_t pass = saturating_add(s.fixed, saturating_mul(s.per_default, clock.default_length));
        clock.time = saturating_add(clock.time, saturating_mul(s.passes - 1u, pass));
        timing.closes_section = true;
        timing.done_time = clock.time;
    }
    if (clock.time > kPlaybackTickLimit)
        clock.past_limit = true;
    return timing;
}
