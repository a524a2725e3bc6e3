/*
 * Reads a system exclusive event and the delta time after it. Only a message of exactly the GS
 * length is decoded; it can add a rhythm channel or set a channel's bend range.
 */
#include "engine/sysex.h"

#include <array>

#include "base/wrap32.h"

namespace {
void apply_gs_message(Conversion& cv, const std::array<int, midi::kGsMessageLength>& bytes)
{
    const midi::GsMessage m = midi::read_gs_message(bytes);
    if (m.setting == midi::GsSetting::RhythmPart) {
        // The drum channels are worked out again at once, so the next note already follows the new
        // assignment.
        midi::add_rhythm_channel(cv.state.rhythm_channels, m.channel);
        refresh_drum_channels(cv.state);
    } else if (m.setting == midi::GsSetting::BendRange)
        cv.channels.channel[static_cast<std::size_t>(m.channel)].bend_range = static_cast<std::int16_t>(m.value);
}
}

void handle_sysex(Conversion& cv)
{
    SmfReader& in = cv.reader;
    std::int32_t length = read_vlq(in);
    if (length != midi::kGsMessageLength) {
        skip_bytes(in, length);
    } else {
        std::array<int, midi::kGsMessageLength> message{};
        for (int& b : message)
            b = read_byte(in);
        apply_gs_message(cv, message);
    }
    cv.state.current_time = wrap_add(cv.state.current_time, read_vlq(in));
}
