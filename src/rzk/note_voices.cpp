/*
 * Merges a channel's events into its notes by sequence number, so that each note gets a copy of
 * the selections in force at its attack.
 */
#include "rzk/note_voices.h"

#include <cstdint>

namespace {
void apply(const PlayedEvent& e, NoteVoice& voice)
{
    if (e.kind == PlayedKind::Voice)
        voice.pcm = static_cast<std::int16_t>(e.value);
    else if (e.kind == PlayedKind::Envelope)
        voice.envelope = static_cast<std::int16_t>(e.value);
    else if (e.kind == PlayedKind::DrumPitch)
        voice.drum_pitch = static_cast<std::int16_t>(e.value);
}
}

std::vector<NoteVoice> note_voices(const ChannelPlayback& play)
{
    // Notes and events are each in playback order; a selection written
    // before a note's byte has the lower sequence number.
    std::vector<NoteVoice> voices;
    voices.reserve(play.notes.size());
    NoteVoice current;
    std::size_t e = 0;
    for (const PlayedNote& n : play.notes) {
        // `e` and `current` carry over from note to note, so a selection holds until the next of
        // its kind and the lists are walked only once.
        for (; e < play.events.size() && play.events[e].sequence < n.sequence; ++e)
            apply(play.events[e], current);
        voices.push_back(current);
    }
    return voices;
}

NoteVoice first_voice(const ChannelPlayback& play)
{
    NoteVoice voice;
    // Without notes the bound is the largest number, so selections from the whole channel are
    // applied.
    const std::uint64_t end = play.notes.empty() ? UINT64_MAX : play.notes.front().sequence;
    for (const PlayedEvent& e : play.events)
        if (e.sequence < end)
            apply(e, voice);
    return voice;
}
