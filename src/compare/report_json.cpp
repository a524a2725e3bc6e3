#include "compare/report_json.h"

#include "compare/compare_context.h"
#include "rzk/note_name.h"
#include "base/text_format.h"

namespace {
// A JSON string: bytes outside printable ASCII as \u00XX, so that any byte
// of a track name gives valid JSON.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            out += format_text("\\u%04x", c);
    }
    return out + "\"";
}

std::string number(double value, int decimals)
{
    return format_text("%.*f", decimals, value);
}

struct Fields {
    std::string text;
    void add(const char* name, const std::string& json)
    {
        text += (text.empty() ? "" : ", ") + quoted(name) + ": " + json;
    }
    void add(const char* name, long value) { add(name, std::to_string(value)); }
    std::string object() const { return "{" + text + "}"; }
    // One member to a line.
    std::string document() const { return "{\n  " + lines + "\n}\n"; }
    void add_line(const char* name, const std::string& json)
    {
        lines += (lines.empty() ? "" : ",\n  ") + quoted(name) + ": " + json;
    }
    std::string lines;
};

void add_place(Fields& f, const Place& p)
{
    if (p.track > 0) {
        f.add("track", p.track);
        f.add("track_name", quoted(p.track_name));
    }
    if (p.midi_channel > 0)
        f.add("midi_channel", p.midi_channel);
    if (p.tick >= 0) {
        f.add("tick", static_cast<long>(p.tick));
        f.add("position", quoted(p.position));
    }
}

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
    if (x.shift_ms != 0) {
        f.add("edge", quoted(x.start_moved ? "start" : "end"));
        f.add("shift_ms", number(x.shift_ms, 1));
    }
    if (x.written_ms != 0 || x.played_ms != 0) {
        f.add("written_ms", number(x.written_ms, 1));
        f.add("played_ms", number(x.played_ms, 1));
    }
    if (x.octaves != 0)
        f.add("octaves", x.octaves);
    return f.object();
}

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

std::string room_json(const RoomLine& r)
{
    Fields f;
    f.add("what", quoted(r.what));
    if (r.output_channel > 0)
        f.add("output_channel", r.output_channel);
    if (r.track > 0) {
        f.add("track", r.track);
        f.add("track_name", quoted(r.track_name));
    }
    if (r.slot >= 0)
        f.add("slot", r.slot);
    f.add("used", r.used);
    f.add("limit", r.limit);
    f.add("warning", r.warning ? "true" : "false");
    return f.object();
}

std::string summary_json(const ComparisonReport& r)
{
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
    f.add("configuration", r.config_checked ? std::to_string(r.configuration.count()) : std::string("null"));
    f.add("unexplained", r.unexplained.count());
    return f.object();
}
}

std::string report_json(const ComparisonReport& r)
{
    Fields song, output, moved, length, tempo, config, top;
    song.add("file", quoted(r.song_path));
    song.add("format", r.format);
    song.add("tracks", r.song_tracks);
    song.add("division", r.division);
    output.add("file", quoted(r.fm_path));
    output.add("channels", r.channels);
    output.add("bytes", r.fm_bytes);
    moved.add("notes", findings(r.moved));
    moved.add("within_grid", r.moved_within_grid);
    length.add("notes", findings(r.length));
    length.add("drum_hits_at_hit_length", r.drum_hits_at_hit_length);
    tempo.add("changes", array(r.tempo, tempo_json));
    tempo.add("song_seconds", number(r.song_seconds, 2));
    tempo.add("output_seconds", number(r.output_seconds, 2));
    config.add("file", r.config_path.empty() ? std::string("null") : quoted(r.config_path));
    config.add("checked", r.config_checked ? "true" : "false");
    config.add("sustain_pedal", quoted(r.pedal_applied ? "applied" : "ignored"));
    config.add("findings", findings(r.configuration));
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
    top.add_line("summary", summary_json(r));
    return top.document();
}
