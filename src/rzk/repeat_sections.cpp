/*
 * Pairs the repeat commands of a channel and reduces each section to a length formula, so that its
 * duration can be had without playing it. map_repeats keeps a stack of open passes; when a section
 * closes, its sums are stored and then folded into the pass around it, so inner sections are
 * finished before outer ones. A pass lasts `fixed` plus `per_default` times the default length it
 * starts with. Sums and products stick at the largest 64-bit value instead of wrapping, since
 * nested repeats multiply.
 */
#include "rzk/repeat_sections.h"

#include "rzk/played_commands.h"

#include <limits>

namespace {
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

// The pass being read of a section (or of the channel itself), as a length
// that may still depend on the default length in force when the pass starts.
struct OpenPass {
    std::int32_t section = -1;   // -1: the channel outside every section
    bool default_known = false;  // a 0x6A has been read in this pass
    std::uint32_t default_length = 0;
    std::uint64_t fixed = 0;
    std::uint64_t per_default = 0;
    std::uint8_t contents = 0;
};

void add_item_length(OpenPass& pass, const StreamItem& item)
{
    if (item.open)
        return;
    // Default-length items before the pass's first 0x6A stay symbolic in `per_default`; those
    // after it have a known length and go into `fixed`.
    if (!item.default_length)
        pass.fixed = saturating_add(pass.fixed, item.length);
    else if (pass.default_known)
        pass.fixed = saturating_add(pass.fixed, pass.default_length);
    else
        pass.per_default = saturating_add(pass.per_default, 1);
}

// A closed section inside `outer`: all its passes, started with the default
// length in force at this point of the outer pass.
void add_section(OpenPass& outer, const RepeatSection& s)
{
    if (outer.default_known) {
        outer.fixed = saturating_add(outer.fixed, section_length(s, outer.default_length));
    } else if (s.sets_default) {
        // Only the first pass depends on the outer default length.
        std::uint64_t later = saturating_add(s.fixed, saturating_mul(s.per_default, s.default_after));
        // With fixed 10, per_default 1, default_after 24 and 3 passes, a later pass lasts 34, so
        // the outer pass gains 10 + 68 = 78 fixed and one default length.
        outer.fixed = saturating_add(outer.fixed, saturating_add(s.fixed, saturating_mul(s.passes - 1u, later)));
        outer.per_default = saturating_add(outer.per_default, s.per_default);
    } else {
        // No pass changes the default length, so all are alike: 3 passes of fixed 10 and
        // per_default 1 give 30 and 3.
        outer.fixed = saturating_add(outer.fixed, saturating_mul(s.passes, s.fixed));
        outer.per_default = saturating_add(outer.per_default, saturating_mul(s.passes, s.per_default));
    }
    if (s.sets_default) {
        outer.default_known = true;
        outer.default_length = s.default_after;
    }
    // Flags rise through every level, so a section's own contents also tell what its nested
    // sections hold.
    outer.contents |= s.contents;
}
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    // Comparing against the room left above `b` avoids an addition that could itself wrap.
    return a > kSaturated - b ? kSaturated : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b)
{
    // The test for 0 guards the division.
    return a != 0 && b > kSaturated / a ? kSaturated : a * b;
}

std::uint32_t default_length_after(const RepeatSection& s, std::uint32_t default_length)
{
    return s.sets_default ? s.default_after : default_length;
}

std::uint64_t section_length(const RepeatSection& s, std::uint32_t default_length)
{
    // The first pass starts with the caller's default length, the later ones with what the section
    // leaves behind.
    std::uint64_t first = saturating_add(s.fixed, saturating_mul(s.per_default, default_length));
    std::uint64_t later =
        saturating_add(s.fixed, saturating_mul(s.per_default, default_length_after(s, default_length)));
    return saturating_add(first, saturating_mul(s.passes - 1u, later));
}

RepeatMap map_repeats(const ChannelWalk& walk)
{
    RepeatMap map;
    map.section_of.assign(walk.items.size(), -1);
    // The bottom entry stands for the channel itself and is never popped.
    std::vector<OpenPass> open(1);
    for (std::size_t i = 0; i < walk.items.size(); ++i) {
        const StreamItem& item = walk.items[i];
        OpenPass& pass = open.back();
        if (item.kind == ItemKind::Note || item.kind == ItemKind::Rest) {
            pass.contents |= item.kind == ItemKind::Note ? kHoldsNote : kHoldsRest;
            add_item_length(pass, item);
            continue;
        }
        if (item.kind != ItemKind::Command)
            continue;
        if (is_played_event(item.byte))
            pass.contents |= item.byte == cmd::kTimeSignature ? kHoldsEvent | kHoldsSignature : kHoldsEvent;
        switch (item.byte) {
        case cmd::kTie: pass.contents |= kHoldsTie; break;
        case cmd::kDefaultLength:
            pass.default_known = true;
            pass.default_length = item.operands[0];
            break;
        case cmd::kRepeatBegin: {
            RepeatSection s;
            s.begin = i;
            // An operand of 0 counts as one pass, which keeps `passes - 1` from wrapping wherever
            // it is used.
            s.passes = item.operands[0] > 0 ? item.operands[0] : 1u;
            map.sections.push_back(s);
            OpenPass inner;
            inner.section = static_cast<std::int32_t>(map.sections.size() - 1);
            // This may move the stack's storage, so `pass` must not be used after it.
            open.push_back(inner);
            break;
        }
        case cmd::kRepeatEnd: {
            // A closing command with no section open is ignored and keeps -1 in section_of.
            if (open.size() == 1)
                break;
            // Copied because the pop destroys the entry.
            const OpenPass inner = open.back();
            open.pop_back();
            RepeatSection& s = map.sections[static_cast<std::size_t>(inner.section)];
            s.end = i;
            s.fixed = inner.fixed;
            s.per_default = inner.per_default;
            s.sets_default = inner.default_known;
            s.default_after = static_cast<std::uint8_t>(inner.default_length);
            s.contents = inner.contents;
            // Both ends are marked only here, so an opening command that is never closed keeps -1.
            map.section_of[s.begin] = inner.section;
            map.section_of[i] = inner.section;
            add_section(open.back(), s);
            break;
        }
        default: break;
        }
    }
    return map;
}
