#include "smf/format0_split.h"

#include "driver/abort_path.h"
#include "driver/message_log.h"
#include "engine/wrap32.h"

namespace {
constexpr int kConductorTarget = 1;
constexpr int kMetaTarget = 2;
constexpr int kFirstChannelTarget = 3;
constexpr std::uint32_t kLongestDelta = 268435456;   // 2^28 does not fit four bytes
constexpr std::size_t kEmptyTrackChunk = 12;         // "MTrk", length, 00 FF 2F 00
constexpr std::int32_t kReferencedData = 64;         // longer data stays where it is

struct Splitter {
    SmfReader& in;
    SplitBuffers buffers;
    std::array<std::int32_t, kSplitBuffers> last_time{};
    std::array<std::int32_t, kSplitBuffers> last_status{};
    std::int32_t split_time = 0;
    std::int32_t running_status = 0x90;
    std::int32_t name_count = 0;
};

[[noreturn]] void fail(Splitter& sp, const char* message)
{
    append_message(message);
    abort_split(sp.buffers, kSplitBuffers);
}

[[noreturn]] void fail_no_track_end(Splitter& sp)
{
    fail(sp, "There's no track_end event.\n");
}

SplitTrack& target(Splitter& sp, int k)
{
    return sp.buffers.buffer[static_cast<std::size_t>(k)];
}

void put(Splitter& sp, int k, int byte)
{
    target(sp, k).written.push_back(static_cast<std::uint8_t>(byte));
}

void close_written_run(SplitTrack& t)
{
    if (t.written.size() > t.open_run)
        t.pieces.push_back({false, {}, t.open_run, t.written.size() - t.open_run});
    t.open_run = t.written.size();
}

void put_input_run(Splitter& sp, int k, const SmfSegment& run)
{
    SplitTrack& t = target(sp, k);
    close_written_run(t);
    t.pieces.push_back({true, run, 0, run.size});
    t.input_bytes += run.size;
}

std::size_t track_size(const SplitTrack& t)
{
    return t.written.size() + t.input_bytes;
}

int read_or_fail(Splitter& sp)
{
    int b = read_byte(sp.in);
    if (b == -1)
        fail_no_track_end(sp);
    return b;
}

void write_delta(Splitter& sp, int k)
{
    std::uint32_t d = static_cast<std::uint32_t>(wrap_sub(sp.split_time, sp.last_time[static_cast<std::size_t>(k)]));
    if (d >= kLongestDelta)
        fail(sp, "ERROR! Too long delta time.\n");
    if (d >= 2097152)
        put(sp, k, static_cast<int>(0x80 | (d >> 21)));
    if (d >= 16384)
        put(sp, k, static_cast<int>(0x80 | ((d >> 14) & 0x7F)));
    if (d >= 128)
        put(sp, k, static_cast<int>(0x80 | ((d >> 7) & 0x7F)));
    put(sp, k, static_cast<int>(d & 0x7F));
    sp.last_time[static_cast<std::size_t>(k)] = sp.split_time;
}

void advance_split_time(Splitter& sp)
{
    sp.split_time = wrap_add(sp.split_time, read_vlq(sp.in));
}

// Copies a length quantity byte for byte, then that many data bytes.
void copy_length_and_data(Splitter& sp, int k)
{
    std::int32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        int b = read_or_fail(sp);
        put(sp, k, b);
        if (i == 3) {
            length = length * 128 + b;   // the fourth byte counts whole
            break;
        }
        length = length * 128 + (b & 0x7F);
        if (b < 0x80)
            break;
    }
    if (length >= kReferencedData) {
        SmfSegment run;
        if (take_run(sp.in, length, run)) {
            put_input_run(sp, k, run);
            return;
        }
    }
    for (std::int32_t i = 0; i < length; ++i)
        put(sp, k, read_or_fail(sp));
}

int data_bytes_of(int status)
{
    int kind = status >> 4;
    return kind == 0xC || kind == 0xD ? 1 : 2;
}

void split_channel_event(Splitter& sp, int b)
{
    if (b >= 0x80) {
        sp.running_status = b;
    } else {
        unread_byte(sp.in);
    }
    int status = sp.running_status;
    int k = (status & 0x0F) + kFirstChannelTarget;
    write_delta(sp, k);
    if (sp.last_status[static_cast<std::size_t>(k)] != status) {
        put(sp, k, status);
        sp.last_status[static_cast<std::size_t>(k)] = status;
    }
    int first = read_or_fail(sp);
    for (;;) {
        put(sp, k, first);
        if (data_bytes_of(status) == 2)
            put(sp, k, read_or_fail(sp));
        advance_split_time(sp);
        int next = read_or_fail(sp);
        if (next >= 0x80) {
            unread_byte(sp.in);
            return;
        }
        write_delta(sp, k);
        first = next;
    }
}

void copy_meta(Splitter& sp, int k, int type)
{
    write_delta(sp, k);
    put(sp, k, 0xFF);
    put(sp, k, type);
    copy_length_and_data(sp, k);
}

// Returns true at the end of the track.
bool split_meta_event(Splitter& sp)
{
    int type = read_or_fail(sp);
    if (type == 0x2F) {
        int length = read_or_fail(sp);
        if (length != 0) {
            append_messagef("abnormal code 'FF 2F %X'\n", static_cast<unsigned>(length));
            abort_split(sp.buffers, kSplitBuffers);
        }
        return true;
    }
    if (type == 0x51 || type == 0x54 || type == 0x58) {
        copy_meta(sp, kConductorTarget, type);
    } else if (type == 0x03) {
        if (++sp.name_count == 1) {
            copy_meta(sp, kConductorTarget, type);
        } else {
            skip_bytes(sp.in, read_vlq(sp.in));
        }
    } else {
        copy_meta(sp, kMetaTarget, type);
    }
    advance_split_time(sp);
    return false;
}

void check_format0_header(Splitter& sp)
{
    if (!search_chunk(sp.in, "MThd"))
        fail(sp, "It's not SMF!\n");
    const int expected_length[4] = {0, 0, 0, 6};
    bool length_ok = true;
    for (int expected : expected_length)
        length_ok = (read_byte(sp.in) == expected) && length_ok;
    if (!length_ok)
        fail(sp, "ERROR! abnormal block length\n");
    int format_high = read_byte(sp.in);
    int format_low = read_byte(sp.in);
    if (format_high != 0 || format_low != 0)
        fail(sp, "ERROR! It's not FORMAT 0.\n");
    int count_high = read_byte(sp.in);
    int count_low = read_byte(sp.in);
    if (count_high != 0 || count_low != 1) {
        append_messagef("Too many tracks. %d \n", count_high * 256 + count_low);
        abort_split(sp.buffers, kSplitBuffers);
    }
}

// The image: the header, then the chunks of the non-empty targets in order,
// as runs over the written bytes and the input.
SmfReader assemble_image(Splitter& sp, int division_high, int division_low)
{
    SmfReader image;
    image.owners = sp.in.owners;
    image.file = sp.in.file;
    auto header = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 18, static_cast<std::uint8_t>(division_high),
        static_cast<std::uint8_t>(division_low)});
    image.owners.push_back(header);
    reader_append(image, {header->data(), 0, header->size()});
    int written = 0;
    for (int k = 1; k < kSplitBuffers; ++k) {
        SplitTrack& t = target(sp, k);
        const std::uint8_t end_of_track[] = {0x00, 0xFF, 0x2F, 0x00};
        t.written.insert(t.written.end(), end_of_track, end_of_track + 4);
        close_written_run(t);
        std::uint32_t length = static_cast<std::uint32_t>(track_size(t) - 8);
        for (int i = 0; i < 4; ++i)
            t.written[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
        if (track_size(t) == kEmptyTrackChunk)
            continue;
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(t.written));
        image.owners.push_back(bytes);
        for (const SplitTrack::Piece& piece : t.pieces)
            reader_append(image, piece.from_input ? piece.input : SmfSegment{bytes->data() + piece.offset, 0, piece.size});
        ++written;
    }
    (*header)[11] = static_cast<std::uint8_t>(written);
    return image;
}
}

void release_split_buffers(SplitBuffers& buffers, int count)
{
    for (int i = 0; i < count && i < kSplitBuffers; ++i)
        buffers.buffer[static_cast<std::size_t>(i)] = SplitTrack{};
}

void split_format0(SmfReader& reader)
{
    Splitter sp{reader, {}, {}, {}};
    check_format0_header(sp);
    int division_high = read_byte(reader);
    int division_low = read_byte(reader);
    for (int k = 1; k < kSplitBuffers; ++k)
        target(sp, k).written = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    if (!search_chunk(reader, "MTrk"))
        fail(sp, "There's no track header.\n");
    skip_bytes(reader, 4);
    sp.split_time = read_vlq(reader);
    for (;;) {
        int b = read_byte(reader);
        if (b == -1)
            fail_no_track_end(sp);
        if (b < 0xF0) {
            split_channel_event(sp, b);
        } else if (b == 0xF0 || b == 0xF7) {
            write_delta(sp, kMetaTarget);
            put(sp, kMetaTarget, b);
            copy_length_and_data(sp, kMetaTarget);
            advance_split_time(sp);
        } else if (b == 0xFF) {
            if (split_meta_event(sp))
                break;
        } else {
            append_messagef("abnormal code '%x'\n", static_cast<unsigned>(b));
            abort_split(sp.buffers, kSplitBuffers);
        }
    }
    reader = assemble_image(sp, division_high, division_low);
}
