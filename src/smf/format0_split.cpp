#include "smf/format0_split.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "base/message_log.h"
#include "base/wrap32.h"
#include "smf/midi_rules.h"
#include "smf/smf_events.h"

namespace {
constexpr int kConductorTarget = 1;
constexpr int kMetaTarget = 2;
constexpr int kFirstChannelTarget = 3;
constexpr std::uint32_t kLongestDelta = 268435456;   // 2^28 does not fit four bytes
constexpr std::size_t kChunkHead = 8;                // "MTrk" and the length
constexpr std::int32_t kReferencedData = 64;         // longer data stays where it is
constexpr std::size_t kPieceBytes = 4096;            // written bytes gathered into one piece
constexpr std::int64_t kKeptBehind = 16;             // kept before a read, for a step back
constexpr std::size_t kRemakeWindow = 4096;
const std::uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};

// The bytes of a target made again, from `start` to `end` of its events, as
// pieces: bytes the split writes, and runs of input data.
struct RemadePiece {
    bool from_input;
    SmfSegment input;
    std::vector<std::uint8_t> bytes;
};

struct RemadeBytes {
    std::deque<RemadePiece> pieces;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

struct Splitter {
    SmfReader& in;
    SplitBuffers buffers;
    std::array<std::int32_t, kSplitBuffers> last_time{};
    std::array<std::int32_t, kSplitBuffers> last_status{};
    std::int32_t split_time = 0;
    std::int32_t running_status = 0x90;
    std::int32_t name_count = 0;
    // 0 while splitting; else the target whose bytes are made again, into `remade`.
    int remaking = 0;
    RemadeBytes* remade = nullptr;
};

[[noreturn]] void fail(const char* message)
{
    append_message(message);
    fatal_exit();
}

[[noreturn]] void fail_no_track_end()
{
    fail("There's no track_end event.\n");
}

SplitTrack& target(Splitter& sp, int k)
{
    return sp.buffers.buffer[static_cast<std::size_t>(k)];
}

std::size_t piece_size(const RemadePiece& piece)
{
    return piece.from_input ? piece.input.size : piece.bytes.size();
}

void put(Splitter& sp, int k, int byte)
{
    if (k >= kFirstChannelTarget) {
        if (!sp.remaking)
            target(sp, k).written.push_back(static_cast<std::uint8_t>(byte));
    } else if (!sp.remaking) {
        ++target(sp, k).remade_size;
    } else if (k == sp.remaking) {
        RemadeBytes& out = *sp.remade;
        if (out.pieces.empty() || out.pieces.back().from_input || out.pieces.back().bytes.size() >= kPieceBytes)
            out.pieces.push_back({false, {}, {}});
        out.pieces.back().bytes.push_back(static_cast<std::uint8_t>(byte));
        ++out.end;
    }
}

// Long data of a meta or SysEx event, which only targets 1 and 2 receive.
void put_input_run(Splitter& sp, int k, const SmfSegment& run)
{
    if (!sp.remaking) {
        target(sp, k).remade_size += run.size;
    } else if (k == sp.remaking) {
        sp.remade->pieces.push_back({true, run, {}});
        sp.remade->end += static_cast<std::int64_t>(run.size);
    }
}

int read_or_fail(Splitter& sp)
{
    int b = read_byte(sp.in);
    if (b == -1)
        fail_no_track_end();
    return b;
}

void write_delta(Splitter& sp, int k)
{
    std::uint32_t d = static_cast<std::uint32_t>(wrap_sub(sp.split_time, sp.last_time[static_cast<std::size_t>(k)]));
    if (d >= kLongestDelta)
        fail("ERROR! Too long delta time.\n");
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
        if (midi::data_byte_count(status) == 2)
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
            fatal_exit();
        }
        return true;
    }
    const midi::MetaRule* rule = midi::find_meta_rule(type);
    if (rule && rule->conductor) {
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

// Splits one event of the input track (a channel event with the running
// status events that follow it); false after the end of the track.
bool split_event(Splitter& sp)
{
    int b = read_byte(sp.in);
    if (b == -1)
        fail_no_track_end();
    if (b < 0xF0) {
        split_channel_event(sp, b);
    } else if (b == 0xF0 || b == 0xF7) {
        write_delta(sp, kMetaTarget);
        put(sp, kMetaTarget, b);
        copy_length_and_data(sp, kMetaTarget);
        advance_split_time(sp);
    } else if (b == 0xFF) {
        if (split_meta_event(sp))
            return false;
    } else {
        append_messagef("abnormal code '%x'\n", static_cast<unsigned>(b));
        fatal_exit();
    }
    return true;
}

void check_format0_header(Splitter& sp)
{
    HeaderChunk header = find_header_chunk(sp.in);
    if (header == HeaderChunk::missing)
        fail("It's not SMF!\n");
    if (header == HeaderChunk::bad_length)
        fail("ERROR! abnormal block length\n");
    int format_high = read_byte(sp.in);
    int format_low = read_byte(sp.in);
    if (format_high != 0 || format_low != 0)
        fail("ERROR! It's not FORMAT 0.\n");
    int count_high = read_byte(sp.in);
    int count_low = read_byte(sp.in);
    if (count_high != 0 || count_low != 1) {
        append_messagef("Too many tracks. %d \n", count_high * 256 + count_low);
        fatal_exit();
    }
}

// Target 1 or 2 made again: the split run once more over a reader of its own,
// from the start of the input track, keeping only that target's bytes, and
// only from a little before the part being read.
struct TargetRemake {
    SmfReader input;
    std::int64_t track_start;   // just before the track's first delta
    int target;
    std::int64_t size;          // the target's bytes, as the split counted them
    RemadeBytes bytes;
    std::unique_ptr<Splitter> split;
    bool finished = false;
};

void restart(TargetRemake& r)
{
    r.bytes = RemadeBytes{};
    r.finished = false;
    r.input.pos = r.track_start;
    // It reads the events of every target but keeps one target's: a small
    // window reads little of what it passes over.
    r.input.window_size = kRemakeWindow;
    r.split = std::make_unique<Splitter>(Splitter{r.input, {}, {}, {}});
    r.split->remaking = r.target;
    r.split->remade = &r.bytes;
    r.split->split_time = read_vlq(r.input);
}

void drop_pieces_before(RemadeBytes& bytes, std::int64_t offset)
{
    while (!bytes.pieces.empty()
           && bytes.start + static_cast<std::int64_t>(piece_size(bytes.pieces.front())) <= offset) {
        bytes.start += static_cast<std::int64_t>(piece_size(bytes.pieces.front()));
        bytes.pieces.pop_front();
    }
}

// A read ends where a run of input data begins or ends, so that data the
// converter passes over is never read: what is made needs to reach the end of
// the read, or a run of input data past its start.
bool covers(const RemadeBytes& bytes, std::int64_t offset, std::size_t size)
{
    if (bytes.end >= offset + static_cast<std::int64_t>(size))
        return true;
    return !bytes.pieces.empty() && bytes.pieces.back().from_input && bytes.end > offset;
}

std::size_t remade_read(TargetRemake& r, std::int64_t offset, std::uint8_t* buffer, std::size_t size)
{
    // The converter reads forward; a step further back starts again.
    if (!r.split || offset < r.bytes.start)
        restart(r);
    // Past the target's last event the rest of the input is not read.
    while (!r.finished && !covers(r.bytes, offset, size)) {
        r.finished = !split_event(*r.split) || r.bytes.end >= r.size;
        drop_pieces_before(r.bytes, offset - kKeptBehind);
    }
    std::size_t copied = 0;
    std::int64_t piece_start = r.bytes.start;
    for (const RemadePiece& piece : r.bytes.pieces) {
        const std::int64_t piece_end = piece_start + static_cast<std::int64_t>(piece_size(piece));
        const std::int64_t at = offset + static_cast<std::int64_t>(copied);
        if (piece_end > at) {
            if (copied == size || (copied > 0 && piece.from_input))
                break;
            const std::size_t from = static_cast<std::size_t>(at - piece_start);
            const std::size_t count = std::min(size - copied, piece_size(piece) - from);
            std::size_t got = count;
            if (piece.from_input)
                got = read_run(r.input, piece.input, from, buffer + copied, count);
            else
                std::copy_n(piece.bytes.begin() + static_cast<std::ptrdiff_t>(from), count, buffer + copied);
            copied += got;
            if (got < count || piece.from_input)
                break;   // the input file may have shrunk since it was opened
        }
        piece_start = piece_end;
    }
    return copied;
}

void append_owned(SmfReader& image, std::vector<std::uint8_t> bytes)
{
    auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    image.owners.push_back(owned);
    reader_append(image, {owned->data(), 0, owned->size(), 0});
}

std::vector<std::uint8_t> chunk_head(std::uint32_t length)
{
    return {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

// The image: the header, then the chunks of the non-empty targets in order.
SmfReader assemble_image(Splitter& sp, int division_high, int division_low, std::int64_t track_start)
{
    SmfReader image;
    image.owners = sp.in.owners;
    image.sources = sp.in.sources;
    auto header = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 18, static_cast<std::uint8_t>(division_high),
        static_cast<std::uint8_t>(division_low)});
    image.owners.push_back(header);
    reader_append(image, {header->data(), 0, header->size(), 0});
    int written = 0;
    for (int k = 1; k < kSplitBuffers; ++k) {
        SplitTrack& t = target(sp, k);
        if (k < kFirstChannelTarget) {
            if (t.remade_size == 0)
                continue;
            append_owned(image, chunk_head(static_cast<std::uint32_t>(t.remade_size + sizeof kEndOfTrack)));
            auto remake = std::make_shared<TargetRemake>(
                TargetRemake{sp.in, track_start, k, static_cast<std::int64_t>(t.remade_size), {}, nullptr});
            image.sources.push_back([remake](std::int64_t offset, std::uint8_t* buffer, std::size_t size) {
                return remade_read(*remake, offset, buffer, size);
            });
            reader_append(image, {nullptr, 0, t.remade_size, image.sources.size() - 1});
            reader_append(image, {kEndOfTrack, 0, sizeof kEndOfTrack, 0});
        } else {
            if (t.written.size() == kChunkHead)
                continue;
            t.written.insert(t.written.end(), std::begin(kEndOfTrack), std::end(kEndOfTrack));
            const std::vector<std::uint8_t> head = chunk_head(static_cast<std::uint32_t>(t.written.size() - kChunkHead));
            std::copy(head.begin(), head.end(), t.written.begin());
            append_owned(image, std::move(t.written));
        }
        ++written;
    }
    (*header)[11] = static_cast<std::uint8_t>(written);
    return image;
}
}

void split_format0(SmfReader& reader)
{
    Splitter sp{reader, {}, {}, {}};
    check_format0_header(sp);
    int division_high = read_byte(reader);
    int division_low = read_byte(reader);
    for (int k = kFirstChannelTarget; k < kSplitBuffers; ++k)
        target(sp, k).written = chunk_head(0);
    if (!search_chunk(reader, "MTrk"))
        fail("There's no track header.\n");
    skip_bytes(reader, 4);
    const std::int64_t track_start = reader.pos;
    sp.split_time = read_vlq(reader);
    while (split_event(sp)) {
    }
    reader = assemble_image(sp, division_high, division_low, track_start);
}
