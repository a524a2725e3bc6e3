// The byte code of a channel stream: the one table of every command byte,
// shared by the converter that writes streams and the decoder that reads them.
//
// Items: 0x00..0x5F a note (pitch) with one length byte; 0x75 a rest with one
// length byte; 0x80..0xDF a note with the channel's default length (pitch +
// 0x80, no length byte); 0xF5 a rest with the default length. Every other
// byte starts a command. Lengths are in output ticks, 48 to a quarter note.
#pragma once

#include <cstdint>

namespace cmd {
constexpr std::uint8_t kRepeatBegin = 0x60;    // count: repeat the items up to 0x61
constexpr std::uint8_t kRepeatEnd = 0x61;
constexpr std::uint8_t kDefaultLength = 0x6A;  // new default length, then an item + 0x80
constexpr std::uint8_t kLevel = 0x6D;
constexpr std::uint8_t kPan = 0x70;            // signed
constexpr std::uint8_t kTempo = 0x71;          // 16-bit tempo value
constexpr std::uint8_t kDrumMode = 0x72;       // always 0x02 0x01
constexpr std::uint8_t kVoice = 0x73;          // PCM number
constexpr std::uint8_t kTie = 0x74;            // the next note continues the sounding one
constexpr std::uint8_t kRest = 0x75;
constexpr std::uint8_t kVoiceExtra = 0x76;     // 0x0A 0x00 0x01, the extra voice parameter and value, 0x00
constexpr std::uint8_t kDetune = 0x77;         // signed byte
constexpr std::uint8_t kEnvelope = 0x78;       // envelope + 15
constexpr std::uint8_t kDrumFlag = 0x7B;       // always 0x01
constexpr std::uint8_t kReverb = 0x7C;         // reverb, 0x8C 0xFA 0x00 0x00
constexpr std::uint8_t kChorusRow = 0x7D;      // ten bytes
constexpr std::uint8_t kDetuneWide = 0x7E;     // signed 16-bit
constexpr std::uint8_t kKeyMode = 0x7F;        // 0x01 in the preamble, 0x00 for drums
constexpr std::uint8_t kChannelMode = 0xE3;    // always 0x0A
constexpr std::uint8_t kModulation = 0xE4;     // depth
constexpr std::uint8_t kModulationOff = 0xE5;
constexpr std::uint8_t kChorusBlock = 0xE6;    // 0x00 0x00 0xFF, then its 0x7D rows
constexpr std::uint8_t kTimeSignature = 0xFB;  // 0x30 0x00 numerator 2^exponent
constexpr std::uint8_t kDrumPitch = 0xFC;
constexpr std::uint8_t kText = 0xFD;           // count, then that many bytes
constexpr std::uint8_t kTrackIndex = 0xFE;
constexpr std::uint8_t kEnd = 0xFF;            // 0xFF 0xFF ends the channel

constexpr std::uint8_t kDefaultLengthFlag = 0x80;
constexpr std::uint8_t kLastNote = 0x5F;
}

struct CommandInfo {
    std::uint8_t byte;
    // Operand bytes after the command byte; for 0xFD the count byte only (the
    // text that follows is as long as the count says).
    std::uint8_t operand_bytes;
    const char* name;
};

// The command with this first byte, or nullptr when the byte starts a note or
// rest item or is no command of the format.
const CommandInfo* find_command(std::uint8_t byte);

// The whole table, in byte order.
const CommandInfo* command_table_begin();
const CommandInfo* command_table_end();
