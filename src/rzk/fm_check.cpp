/*
 * Compares a file with the layout the converter writes and returns a text for each problem it
 * lists, so an empty result means that none was found. A file shorter than the header ends the
 * check at once, because the later checks read header fields at fixed offsets. Fixed bytes,
 * channels, PCM entries and title are then checked in turn, each adding to the same list whatever
 * the others found. Where one fault would make later comparisons meaningless, a flag turns those
 * comparisons off.
 */
#include "rzk/fm_check.h"

#include <cstdio>

#include "output/command_bytes.h"
#include "output/file_layout.h"
#include "output/format_limits.h"
#include "rzk/channel_walk.h"

namespace {
// The converter's own limits on what it writes into a stream.
constexpr unsigned kMaxLength = fm_limits::kLongestLength;
constexpr unsigned kMaxDefaultLength = fm_limits::kLongestDefaultLength;
// A stream can hold a problem in nearly every byte; past this many in one
// channel the rest are counted, not listed.
constexpr std::size_t kMaxStreamProblems = 100;

std::string hex(unsigned value, int digits)
{
    char text[16];
    // The number of digits is a minimum, filled with zeros: 10 with two digits gives 0x0A.
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string num(std::uint64_t value)
{
    return std::to_string(value);
}

// The offset must lie within the file; the length check in check_fm comes first for this reason.
void check_fixed_byte(const FmBytes& file, std::uint32_t offset, std::uint8_t value, std::vector<std::string>& problems)
{
    if (file[offset] != value)
        problems.push_back("header byte at offset " + num(offset) + " is " + hex(file[offset], 2) + ", not " +
                           hex(value, 2));
}

void check_fixed_bytes(const FmBytes& file, std::vector<std::string>& problems)
{
    // Strings are built from explicit ranges because the magic is an array without a promised
    // terminating zero. The file's own bytes can be anything, so they are escaped for the message.
    const std::string magic(file.begin(), file.begin() + sizeof fm_layout::kMagic);
    const std::string expected(std::begin(fm_layout::kMagic), std::end(fm_layout::kMagic));
    if (magic != expected)
        problems.push_back("magic is \"" + escape_text(magic) + "\", not \"" + expected + "\"");
    std::uint32_t offset = sizeof fm_layout::kMagic;
    // The offset runs on from the end of the magic, one byte for each value in the table.
    for (std::uint8_t value : fm_layout::kAfterMagic)
        check_fixed_byte(file, offset++, value, problems);
    check_fixed_byte(file, fm_layout::kPcmCountOffset + 1, fm_layout::kAfterPcmCount, problems);
    // The title offset is compared as two single bytes, the low one first, so each wrong byte is
    // reported with its own position.
    check_fixed_byte(file, fm_layout::kTitleOffsetField, fm_layout::kTitleOffset & 0xFF, problems);
    check_fixed_byte(file, fm_layout::kTitleOffsetField + 1, fm_layout::kTitleOffset >> 8, problems);
    offset = fm_layout::kTitleOffsetField + 2;
    for (std::uint8_t value : fm_layout::kAfterTitleOffset)
        check_fixed_byte(file, offset++, value, problems);
}

// The problems of one stream, each made into text only while there is room.
struct StreamProblems {
    // Both members are references, so the object must not outlive the name and the list it was
    // made with. It lives for one call of check_stream.
    const std::string& who;
    std::vector<std::string>& problems;
    std::size_t found = 0;

    // Takes a function instead of a finished string, so that problems past the limit cost a count
    // and no text.
    template <typename Text>
    void add(Text text)
    {
        if (found++ < kMaxStreamProblems)
            problems.push_back(who + text());
    }
    // Called once, after the last add: with 130 problems found, 100 are listed and this line
    // reports the other 30.
    void close()
    {
        if (found > kMaxStreamProblems)
            problems.push_back(who + num(found - kMaxStreamProblems) + " more problems in the stream");
    }
};

void check_stream(const ChannelWalk& walk, const std::string& who, std::vector<std::string>& problems)
{
    StreamProblems found{who, problems};
    // Offsets of the repeats not yet closed, the innermost last. Each repeat end takes one off, so
    // what remains at the end was never closed.
    std::vector<std::uint32_t> open_repeats;
    for (std::size_t i = 0; i < walk.items.size(); ++i) {
        const StreamItem& item = walk.items[i];
        auto at = [&item]() { return " at offset " + num(item.offset); };
        // Items in the default length form and open items have no length byte and keep a length of
        // 0, so they must be left out here.
        if ((item.kind == ItemKind::Note || item.kind == ItemKind::Rest) && !item.default_length && !item.open &&
            (item.length == 0 || item.length > kMaxLength))
            found.add([&]() { return "length " + num(item.length) + at() + " outside 1 to " + num(kMaxLength); });
        if (item.kind != ItemKind::Command)
            continue;
        switch (item.byte) {
        case cmd::kRepeatBegin:
            if (item.operands[0] == 0)
                found.add([&]() { return "repeat count 0" + at(); });
            // A repeat with a count of 0 is still opened, or its repeat end would be reported as a
            // second problem.
            open_repeats.push_back(item.offset);
            break;
        case cmd::kRepeatEnd:
            if (open_repeats.empty())
                found.add([&]() { return "repeat end 0x61" + at() + " without a repeat 0x60"; });
            else
                open_repeats.pop_back();
            break;
        case cmd::kDefaultLength: {
            unsigned length = item.operands[0];
            if (length == 0 || length > kMaxDefaultLength)
                found.add([&]() {
                    return "default length " + num(length) + at() + " outside 1 to " + num(kMaxDefaultLength);
                });
            // Only the item directly after counts, so a command in between is reported too, as is
            // a default length that ends the items.
            bool followed = i + 1 < walk.items.size() && walk.items[i + 1].default_length;
            if (!followed)
                found.add([&]() {
                    return "default length 0x6A" + at() + " is not followed by a note or rest with the default length";
                });
            break;
        }
        default: break;
        }
    }
    // When the walk stopped early, the missing repeat ends may lie in the part not read, so open
    // repeats are reported only for a complete stream.
    if (walk.terminated)
        for (std::uint32_t offset : open_repeats)
            found.add([&]() { return "repeat 0x60 at offset " + num(offset) + " is not closed before the terminator"; });
    found.close();
}

// Follows the channel table up to its first 0xFFFF and checks where each stream starts before
// walking it. The start expected for a channel comes from the end of the walk before it, so the
// channels have to be taken in table order.
void check_channels(const FmBytes& file, std::vector<std::string>& problems)
{
    const std::uint32_t size = static_cast<std::uint32_t>(file.size());
    std::uint32_t count = 0;
    std::uint32_t previous_start = 0;
    // The first channel is measured against the end of the header, as if the header were a stream
    // before it.
    std::uint32_t previous_end = fm_layout::kHeaderSize;
    bool end_known = true;   // false after a channel whose walk stopped short
    ChannelWalk walk;
    for (; count < fm_layout::kChannelTableEntries; ++count) {
        std::uint16_t entry = read_u16(file, fm_layout::kChannelTableOffset + 2 * count);
        if (entry == 0xFFFF)
            break;
        // Table entries count alignment units, not bytes: with units of 16, an entry of 100 means
        // offset 1600.
        const std::uint32_t start = std::uint32_t{entry} * fm_layout::kChannelAlignment;
        const std::string who = "channel " + num(count + 1) + " at " + num(start) + ": ";
        if (start <= fm_layout::kHeaderSize) {
            problems.push_back(who + "starts inside the header (the first channel starts at " +
                               num(next_channel_start(fm_layout::kHeaderSize)) + ")");
            // This channel was not walked, so its end is unknown and the next channel is not
            // tested for a gap or an overlap. It is still compared with the last start that was
            // accepted.
            end_known = false;
            continue;
        }
        if (start >= size) {
            problems.push_back(who + "starts past the end of the file (" + num(size) + " bytes)");
            end_known = false;
            continue;
        }
        // One report at most about the position: a start out of order makes the overlap and gap
        // tests pointless, and an overlap is also a wrong boundary.
        if (start <= previous_start)
            problems.push_back(who + "does not start after the channel before it, at " + num(previous_start));
        else if (end_known && start < previous_end)
            problems.push_back(who + "overlaps what precedes it, which ends at " + num(previous_end));
        else if (end_known && start != next_channel_start(previous_end))
            problems.push_back(who + "should start at " + num(next_channel_start(previous_end)) +
                               ", the next 16-byte boundary after what precedes it (which ends at " +
                               num(previous_end) + ")");
        // A channel in the wrong place is walked all the same, so that problems inside its stream
        // are found too.
        walk_channel(file, start, walk);
        if (!walk.terminated)
            problems.push_back(who + walk.error);
        // The items read before a failed walk stopped are checked as well.
        check_stream(walk, who, problems);
        previous_start = start;
        previous_end = walk.end;
        end_known = walk.terminated;
    }
    // The entry at the count is the 0xFFFF that ended the table, so the search starts one later.
    // In a full table nothing is left to search. The first stray entry is enough for a report.
    for (std::uint32_t i = count + 1; i < fm_layout::kChannelTableEntries; ++i) {
        std::uint16_t entry = read_u16(file, fm_layout::kChannelTableOffset + 2 * i);
        if (entry != 0xFFFF) {
            problems.push_back("channel table entry " + num(i + 1) + " is " + hex(entry, 4) +
                               ", after the end of the table (entry " + num(count + 1) + " is 0xFFFF)");
            break;
        }
    }
}

// Entries are expected back to back in pointer order, each a number byte, a name and a 0x00. The
// place of one entry follows from the end of the one before.
void check_pcm(const FmBytes& file, std::vector<std::string>& problems)
{
    const std::uint32_t area_end = fm_layout::kPcmEntryOffset + fm_layout::kPcmEntryAreaSize;
    std::uint32_t pointers = 0;
    std::uint32_t expected = fm_layout::kPcmEntryOffset;
    // Starting below 0 lets the first entry have the number 0.
    int previous_number = -1;
    bool in_order = true;
    for (; pointers < fm_layout::kPcmPointerEntries; ++pointers) {
        std::uint16_t pointer = read_u16(file, fm_layout::kPcmPointerOffset + 2 * pointers);
        if (pointer == 0xFFFF)
            break;
        const std::string who = "PCM pointer " + num(pointers + 1) + " (" + num(pointer) + "): ";
        // Once the chain of entries is broken, the remaining pointers are only counted. The count
        // is still needed for the comparison with the PCM count below.
        if (!in_order)
            continue;
        // Tested before the pointer is used to read the entry's number from the file.
        if (pointer < fm_layout::kPcmEntryOffset || pointer >= area_end) {
            problems.push_back(who + "outside the PCM area (" + num(fm_layout::kPcmEntryOffset) + " to " +
                               num(area_end - 1) + ")");
            in_order = false;
            continue;
        }
        if (pointer != expected) {
            problems.push_back(who + "does not point at the entry after the one before it, which is at " +
                               num(expected));
            in_order = false;
            continue;
        }
        std::uint8_t number = file[pointer];
        // An equal number is reported as well, so duplicates are caught. The position of the next
        // entry does not depend on the number, so the chain goes on.
        if (int{number} <= previous_number)
            problems.push_back(who + "PCM number " + num(number) + " does not ascend from " + num(previous_number));
        previous_number = number;
        std::uint32_t p = pointer + 1;
        while (p < area_end && file[p] != 0x00)
            ++p;
        // Without the closing 0x00 there is no place to expect the next entry at.
        if (p == area_end) {
            problems.push_back(who + "the name runs past the end of the PCM area without its 0x00");
            in_order = false;
            continue;
        }
        if (p - pointer - 1 > fm_layout::kPcmNameLimit)
            problems.push_back(who + "the name of PCM " + num(number) + " has " + num(p - pointer - 1) +
                               " characters, more than " + num(fm_layout::kPcmNameLimit));
        // For an entry at offset P with a name of 5 characters, the 0x00 is at P + 6 and the next
        // entry is expected at P + 7.
        expected = p + 1;
    }
    std::uint8_t count = file[fm_layout::kPcmCountOffset];
    if (count != pointers)
        problems.push_back("PCM count at offset " + num(fm_layout::kPcmCountOffset) + " is " + num(count) +
                           ", but the pointer table holds " + num(pointers) + " pointers");
    for (std::uint32_t i = pointers + 1; i < fm_layout::kPcmPointerEntries; ++i) {
        std::uint16_t pointer = read_u16(file, fm_layout::kPcmPointerOffset + 2 * i);
        if (pointer != 0xFFFF) {
            problems.push_back("PCM pointer " + num(i + 1) + " is " + hex(pointer, 4) +
                               ", after the end of the table (pointer " + num(pointers + 1) + " is 0xFFFF)");
            break;
        }
    }
    // The unused rest of the area can be located only if the chain held to the last pointer. With
    // no pointers at all, the whole area has to be 0xFF.
    if (in_order)
        for (std::uint32_t p = expected; p < area_end; ++p)
            if (file[p] != 0xFF) {
                problems.push_back("PCM area byte at offset " + num(p) + ", after the last entry, is " +
                                   hex(file[p], 2) + ", not 0xFF");
                break;
            }
}

void check_title(const FmBytes& file, std::vector<std::string>& problems)
{
    if (title_field_unused(file))
        return;
    std::uint32_t length = file[fm_layout::kTitleOffset];
    // The 1 is the length byte itself. A title that ends exactly at the end of the file is
    // accepted.
    if (fm_layout::kTitleOffset + 1 + length > file.size())
        problems.push_back("title of " + num(length) + " bytes runs past the end of the file (" + num(file.size()) +
                           " bytes)");
}
}

std::vector<std::string> check_fm(const FmBytes& file)
{
    std::vector<std::string> problems;
    if (file.size() < fm_layout::kHeaderSize) {
        problems.push_back("file is " + num(file.size()) + " bytes, shorter than the " + num(fm_layout::kHeaderSize) +
                           "-byte header");
        return problems;
    }
    check_fixed_bytes(file, problems);
    check_channels(file, problems);
    check_pcm(file, problems);
    check_title(file, problems);
    return problems;
}
