/*
 * Holds the lookup tables for meta events, controllers and drum names, and interprets GS messages.
 * Lookups by number return a pointer into a static table, or null when no row matches. GS messages
 * are reduced to one setting and a channel, and add_rhythm_channel keeps a fixed-size list of such
 * channels.
 */
#include "smf/midi_rules.h"

#include <string>

namespace midi {
namespace {
// The flag marks conductor events: the format 0 splitter sends those rows to its first target and,
// track names apart, the rest to its second.
const MetaRule kMetaRules[] = {
    {0x00, 2, MetaUse::Skipped, false, "sequence number"},
    {0x01, -1, MetaUse::Skipped, false, "text"},
    {0x02, -1, MetaUse::Skipped, false, "copyright"},
    {0x03, -1, MetaUse::TrackName, false, "track name"},
    {0x04, -1, MetaUse::Skipped, false, "instrument name"},
    {0x05, -1, MetaUse::Skipped, false, "lyric"},
    {0x06, -1, MetaUse::Skipped, false, "marker"},
    {0x07, -1, MetaUse::Skipped, false, "cue point"},
    {0x20, 1, MetaUse::Skipped, false, "MIDI channel prefix"},
    {0x21, -1, MetaUse::Skipped, false, "MIDI port"},
    {0x2F, 0, MetaUse::EndOfTrack, false, "end of track"},
    {0x51, 3, MetaUse::Tempo, true, "tempo"},
    {0x54, 5, MetaUse::Skipped, true, "SMPTE offset"},
    {0x58, 4, MetaUse::TimeSignature, true, "time signature"},
    {0x59, 2, MetaUse::Skipped, false, "key signature"},
    {0x7F, -1, MetaUse::Skipped, false, "sequencer specific"},
};

// ASCII keywords must be lower case, because names are folded before the search. Folding leaves
// the full-width letters alone, so both spellings are listed.
const std::string kDrumKeywords[] = {
    "tr808", "drum", "snare", "hi-hat", "hihat",
    "\x82\x63\x82\x92\x82\x95\x82\x8D",          // full-width "Drum" in Shift-JIS
    "\x82\x84\x82\x92\x82\x95\x82\x8D",          // full-width "drum"
    "\x82\x72\x82\x8E\x82\x81\x82\x92\x82\x85",  // full-width "Snare"
    "\x82\x93\x82\x8E\x82\x81\x82\x92\x82\x85",  // full-width "snare"
};

// The GS part order: block 0 is part 10, blocks 1 to 9 are parts 1 to 9,
// blocks 10 to 15 are parts 11 to 16.
int channel_of_block(int block)
{
    // Channels count from 1 here: block 9 gives 9, but block 10 gives 11 because block 0 already
    // took part 10.
    if (block == 0)
        return kDrumChannel;
    return block <= 9 ? block : block + 1;
}
}

const char* controller_name(int number)
{
    for (const ControllerRule& rule : kControllerRules)
        if (rule.number == number)
            return rule.name;
    return nullptr;
}

bool refreshes_sounding_notes(ControllerUse use)
{
    return use == ControllerUse::Volume || use == ControllerUse::Expression || use == ControllerUse::Pan ||
           use == ControllerUse::Modulation;
}

// Callers must handle null; the splitter still copies an unlisted type, to its second target.
const MetaRule* find_meta_rule(int type)
{
    for (const MetaRule& rule : kMetaRules)
        if (rule.type == type)
            return &rule;
    return nullptr;
}

GsMessage read_gs_message(const std::array<int, kGsMessageLength>& m)
{
    GsMessage message;
    // Manufacturer, device, model, data set command, address high byte.
    if (m[0] != 0x41 || m[1] != 0x10 || m[2] != 0x42 || m[3] != 0x12 || m[4] != 0x40)
        return message;
    const int middle = m[5], low = m[6], value = m[7];
    // Address 40 1A 15 with a nonzero value marks channel 11 as a rhythm part; a zero value leaves
    // the message at its defaults.
    if (middle >= 0x10 && middle <= 0x1F && low == 0x15 && value != 0) {
        message.setting = GsSetting::RhythmPart;
        message.channel = channel_of_block(middle - 0x10);
    } else if (middle >= 0x20 && middle <= 0x2F && low == 0x10 && value != 0) {
        message.setting = GsSetting::BendRange;
        message.channel = channel_of_block(middle - 0x20);
        // The data byte is centred on 64, so 66 means a range of 2.
        message.value = value - 64;
    }
    return message;
}

void add_rhythm_channel(RhythmChannels& channels, int channel)
{
    for (std::int16_t& entry : channels) {
        if (entry == kNoRhythmChannel) {
            entry = static_cast<std::int16_t>(channel);
            return;
        }
    }
    // With no free entry left, the new channel replaces the last one. Duplicates are not looked
    // for, so a repeated channel takes another entry.
    channels[channels.size() - 1] = static_cast<std::int16_t>(channel);
}

bool names_drum_track(const std::uint8_t* name, std::size_t length)
{
    // The name ends at its length or at a zero byte, whichever comes first. A keyword may stand
    // anywhere in it, so "Snare 2" matches through "snare".
    std::string folded;
    for (std::size_t i = 0; i < length && name[i] != 0; ++i) {
        std::uint8_t b = name[i];
        folded.push_back(static_cast<char>(b >= 0x41 && b <= 0x5A ? b + 0x20 : b));
    }
    for (const std::string& keyword : kDrumKeywords)
        if (folded.find(keyword) != std::string::npos)
            return true;
    return false;
}
}
