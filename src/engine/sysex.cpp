#include "engine/sysex.h"

#include <array>

#include "base/wrap32.h"

namespace {
constexpr int kGsMessageLength = 10;

// The GS part order: block 0 is part 10, blocks 1 to 9 are parts 1 to 9,
// blocks 10 to 15 are parts 11 to 16.
int channel_of_block(int block)
{
    if (block == 0)
        return 10;
    return block <= 9 ? block : block + 1;
}

void add_rhythm_channel(ConverterState& st, int channel)
{
    for (std::int16_t& entry : st.rhythm_channels) {
        if (entry == kNoRhythmChannel) {
            entry = static_cast<std::int16_t>(channel);
            return;
        }
    }
    st.rhythm_channels[2] = static_cast<std::int16_t>(channel);
}

void apply_gs_message(Conversion& cv, const std::array<int, kGsMessageLength>& m)
{
    // Manufacturer, device, model, data set command, address high byte.
    if (m[0] != 0x41 || m[1] != 0x10 || m[2] != 0x42 || m[3] != 0x12 || m[4] != 0x40)
        return;
    int middle = m[5], low = m[6], value = m[7];
    if (middle >= 0x10 && middle <= 0x1F && low == 0x15 && value != 0) {
        add_rhythm_channel(cv.state, channel_of_block(middle - 0x10));
    } else if (middle >= 0x20 && middle <= 0x2F && low == 0x10 && value != 0) {
        cv.channels.channel[static_cast<std::size_t>(channel_of_block(middle - 0x20))].bend_range =
            static_cast<std::int16_t>(value - 64);
    }
}
}

void handle_sysex(Conversion& cv)
{
    SmfReader& in = cv.reader;
    std::int32_t length = read_vlq(in);
    if (length != kGsMessageLength) {
        skip_bytes(in, length);
    } else {
        std::array<int, kGsMessageLength> message{};
        for (int& b : message)
            b = read_byte(in);
        apply_gs_message(cv, message);
    }
    cv.state.current_time = wrap_add(cv.state.current_time, read_vlq(in));
}
