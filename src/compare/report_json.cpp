/*
 * Serialises a comparison report into JSON by building strings directly. Small functions turn each
 * kind of record into an object through Fields, which takes care of separators and key quoting,
 * and array joins those objects. report_json fills the nested objects first and then places them
 * in the top-level document, one member to a line. Text from the song or the command line goes
 * through quoted, so malformed UTF-8 cannot break the document.
 */
#include "compare/report_json.h"

#include "compare/compare_context.h"
#include "rzk/note_name.h"
#include "base/text_format.h"

namespace {
// The length of the well-formed UTF-8 sequence at `i`, 0 when the byte there
// begins none (a stray continuation byte, an overlong form, a surrogate, a
// code point past U+10FFFF, or a sequence cut short).
std::size_t utf8_length(const std::string& text, std::size_t i)
{
    // Reading past the end gives 0, which is below every allowed continuation range, so a
    // truncated sequence is rejected without a separate length test.
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned c = byte(i);
    auto follows = [&](std::size_t k, unsigned low, unsigned high) { return byte(k) >= low && byte(k) <= high; };
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF)
        return follows(i + 1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // After 0xE0 the second byte starts at 0xA0 to exclude overlong forms; after 0xED it ends
        // at 0x9F to exclude the surrogates U+D800 to U+DFFF.
        const unsigned low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        return follows(i + 1, low, high) && follows(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After 0xF0 the second byte starts at 0x90 to exclude overlong forms; after 0xF4 it ends
        // at 0x8F, which makes U+10FFFF the highest code point.
        const unsigned low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        return follows(i + 1, low, high) && follows(i + 2, 0x80, 0xBF) && follows(i + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

bool valid_utf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_length(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// A JSON string: UTF-8 as its characters, control characters escaped, and
// each byte that is no part of well-formed UTF-8 as U+FFFD.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8_length(text, i);
        // Quotes, backslashes and control characters are also well-formed one-byte sequences, so
        // they must be tested before the general copy or they would go out unescaped.
        if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c == 0x7F)
            out += format_text("\\u%04x", c);
        else if (n > 0)
            out.append(text, i, n);
        else
            out += "\\ufffd";
        // A malformed byte is skipped alone and decoding resumes at the next one. The bytes C3 61
        // give one replacement character and then the letter a, because 61 does not continue C3.
        i += n > 0 ? n : 1;
    }
    return out + "\"";
}

// Two digits per byte, so the original bytes can be recovered exactly where quoted has replaced
// some of them.
std::string hex_bytes(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        out += format_text("%02x", c);
    return "\"" + out + "\"";
}

std::string number(double value, int decimals)
{
    return format_text("%.*f", decimals, value);
}

// Collects the members of one JSON object in order. There are two separate buffers: add feeds
// text, which object() wraps on one line, and add_line feeds lines, which document() wraps;
// members added one way do not show up in the other form.
struct Fields {
    std::string text;
    // The value must already be JSON: strings go through quoted first, while true, false, null,
    // numbers and nested objects are passed as they are.
    void add(const char* name, const std::string& json)
    {
        text += (text.empty() ? "" : ", ") + quoted(name) + ": " + json;
    }
    void add(const char* name, long value) { add(name, std::to_string(value)); }
    // A name or path as text, and its bytes in hex beside it when they are
    // not all UTF-8, so that a reader can still find the file or the track.
    void add_name(const char* name, const char* bytes_name, const std::string& value)
    {
        add(name, quoted(value));
        if (!valid_utf8(value))
            add(bytes_name, hex_bytes(value));
    }
    std::string object() const { return "{" + text + "}"; }
    // One member to a line.
    std::string document() const { return "{\n  " + lines + "\n}\n"; }
    void add_line(const char* name, const std::string& json)
    {
        lines += (lines.empty() ? "" : ",\n  ") + quoted(name) + ": " + json;
    }
    std::string lines;
};

// Writes the place straight into the caller's object, so a finding has these members beside its
// own. Parts at their "none" value are left out rather than written as 0 or -1, and the position
// depends on the tick being known.
void add_place(Fields& f, const Place& p)
{
    if (p.track > 0) {
        f.add("track", p.track);
        f.add_name("track_name", "name_bytes", p.track_name);
    }
    if (p.midi_channel > 0)
        f.add("midi_channel", p.midi_channel);
    if (p.tick >= 0) {
        f.add("tick", static_cast<long>(p.tick));
        f.add("position", quoted(p.position));
    }
}

// The nested form of a place; one with nothing set becomes an empty object.
std::string place_json(const Place& p)
{
    Fields f;
    add_place(f, p);
    return f.object();
}

std::string finding_json(const Finding& x)
{
    Fields f;
    add_place(f, x.place);
    // A key of -1 means the finding is not about a note, so the drum flag would say nothing and is
    // left out too.
    if (x.key >= 0) {
        f.add("key", x.key);
        f.add("note", quoted(note_name(x.key)));
        f.add("drum", x.drum ? "true" : "false");
    }
    if (x.program >= 0)
        f.add("program", x.program);
    if (!x.what.empty())
        f.add("what", quoted(x.what));
    if (!x.reason.empty())
        f.add("reason", quoted(x.reason));
    // Zero means the finding carries no shift, and then the edge has no meaning either. The sign
    // stays in the number: -12.5 is 12.5 ms early.
    if (x.shift_ms != 0) {
        f.add("edge", quoted(x.start_moved ? "start" : "end"));
        f.add("shift_ms", number(x.shift_ms, 1));
    }
    // Both lengths are written as soon as one is set, so a played length of 0.0 still appears
    // beside the written one.
    if (x.written_ms != 0 || x.played_ms != 0) {
        f.add("written_ms", number(x.written_ms, 1));
        f.add("played_ms", number(x.played_ms, 1));
    }
    if (x.octaves != 0)
        f.add("octaves", x.octaves);
    return f.object();
}

// Joins the results of to_json with commas; an empty vector gives an empty array, not null.
template <typename T, typename F>
std::string array(const std::vector<T>& items, F to_json)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + to_json(items[i]);
    return out + "]";
}

// The findings listed; the summary counts them all.
std::string findings(const FindingList& list)
{
    return array(list.listed, finding_json);
}

std::string ignored_json(const IgnoredLine& i)
{
    Fields f;
    f.add("kind", quoted(i.kind));
    f.add("count", i.count);
    f.add("first", place_json(i.first));
    return f.object();
}

std::string tempo_json(const TempoLine& t)
{
    Fields f;
    f.add("place", place_json(t.place));
    f.add("written_bpm", number(t.written_bpm, 2));
    f.add("played_bpm", number(t.played_bpm, 2));
    f.add("value", t.value);
    return f.object();
}

// The same record serves all kinds of room, so the channel, track and slot appear only when set.
// Slots count from 0, hence the test against -1 rather than 0.
std::string room_json(const RoomLine& r)
{
    Fields f;
    f.add("what", quoted(room_kind_name(r.kind)));
    if (r.output_channel > 0)
        f.add("output_channel", r.output_channel);
    if (r.track > 0) {
        f.add("track", r.track);
        f.add_name("track_name", "name_bytes", r.track_name);
    }
    if (r.slot >= 0)
        f.add("slot", r.slot);
    f.add("used", r.used);
    f.add("limit", r.limit);
    f.add("warning", r.warning ? "true" : "false");
    return f.object();
}

std::string advice_json(const AdviceLine& a)
{
    Fields f;
    f.add("kind", quoted(a.kind));
    f.add("place", place_json(a.place));
    f.add("text", quoted(a.text));
    return f.object();
}

std::string summary_json(const ComparisonReport& r)
{
    // Sums the events of all kinds, whereas the ignored array has one entry per kind.
    long ignored = 0;
    for (const IgnoredLine& i : r.ignored)
        ignored += i.count;
    Fields f;
    f.add("missing", r.missing.count());
    f.add("moved", r.moved.count());
    f.add("moved_within_grid", r.moved_within_grid);
    f.add("length", r.length.count());
    f.add("drum_hits_at_hit_length", r.drum_hits_at_hit_length);
    f.add("folded", r.folded.count());
    f.add("ignored_events", ignored);
    f.add("tempo_changes", static_cast<long>(r.tempo.size()));
    f.add("room_warnings", room_warnings(r));
    // null tells a configuration that was not checked from one checked with 0 findings.
    f.add("configuration", r.config_checked ? std::to_string(r.configuration.count()) : std::string("null"));
    f.add("unexplained", r.unexplained.count());
    return f.object();
}
}

std::string report_json(const ComparisonReport& r)
{
    // object() copies what has been added so far, so each nested object must be complete before it
    // is handed to top.
    Fields song, output, moved, length, tempo, config, top;
    song.add_name("file", "path_bytes", r.song_path);
    song.add("format", r.format);
    song.add("tracks", r.song_tracks);
    song.add("converted_tracks", r.converted_tracks);
    song.add("division", r.division);
    output.add_name("file", "path_bytes", r.fm_path);
    output.add("channels", r.channels);
    output.add("bytes", r.fm_bytes);
    moved.add("notes", findings(r.moved));
    moved.add("within_grid", r.moved_within_grid);
    length.add("notes", findings(r.length));
    length.add("drum_hits_at_hit_length", r.drum_hits_at_hit_length);
    tempo.add("changes", array(r.tempo, tempo_json));
    tempo.add("song_seconds", number(r.song_seconds, 2));
    tempo.add("output_seconds", number(r.output_seconds, 2));
    // A bare null, not a quoted empty string, when no configuration was given.
    if (r.config_path.empty())
        config.add("file", "null");
    else
        config.add_name("file", "path_bytes", r.config_path);
    config.add("checked", r.config_checked ? "true" : "false");
    config.add("sustain_pedal", quoted(r.pedal_applied ? "applied" : "ignored"));
    config.add("findings", findings(r.configuration));
    // Members appear in the order they are added, and the schema number has to stay first.
    top.add_line("schema", std::to_string(kReportSchema));
    top.add_line("song", song.object());
    top.add_line("output", output.object());
    top.add_line("missing", findings(r.missing));
    top.add_line("moved", moved.object());
    top.add_line("length", length.object());
    top.add_line("folded", findings(r.folded));
    top.add_line("ignored", array(r.ignored, ignored_json));
    top.add_line("tempo", tempo.object());
    top.add_line("room", array(r.room, room_json));
    top.add_line("configuration", config.object());
    top.add_line("unexplained", findings(r.unexplained));
    top.add_line("advice", array(r.advice, advice_json));
    top.add_line("summary", summary_json(r));
    return top.document();
}
