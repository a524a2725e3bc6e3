/*
 * Writes a played file as the text of one SVG picture. export_svg plays the file, has the layout
 * made, and then lets the draw functions append to a single string, reading their positions from
 * the shared SvgLayout. SVG paints in document order, so lane backgrounds, axes and bar lines of
 * all systems come first, the notes over them and the comparison marks last. The notes are grouped
 * by lane and not by system, because draw_note finds the systems that a note crosses by itself.
 */
#include "rzk/svg_export.h"

#include <algorithm>

#include "rzk/note_name.h"
#include "rzk/svg_layout.h"
#include "rzk/svg_marks.h"
#include "rzk/svg_style.h"
#include "base/text_format.h"

namespace {
constexpr double kTitleHeight = 24.0;
constexpr double kLegendRow = 16.0;
constexpr double kNoteHeight = 2.6;
constexpr double kDrumHitHeight = 6.0;
constexpr double kMinLabelGap = 30.0;   // pixels between bar numbers
constexpr std::size_t kLegendColumns = 6;
constexpr std::size_t kSilentPerRow = 8;

// Counts the rows that draw_legend will fill, rounding each partly filled row up: 7 lanes, marks
// and 9 silent parts give 1 + 2 + 1 + 2 = 6. The two must change together, as the systems are
// placed below the height worked out from this count.
std::size_t legend_rows(const SvgLayout& layout, bool marks)
{
    return 1 + (layout.lanes.size() + kLegendColumns - 1) / kLegendColumns + (marks ? 1 : 0) +
           (layout.silent.size() + kSilentPerRow - 1) / kSilentPerRow;
}

// Moves y down by one row height for each row written, in the order text, lanes, marks, silent
// parts. The marks' row appears only when there is a comparison, which is what legend_rows counts
// too.
void draw_legend(const SvgLayout& layout, const RollMarks* marks, std::string& out)
{
    out += format_text("<text x=\"%.0f\" y=\"%.0f\" fill=\"#404040\">A lane for each part's melodic channels, on a"
                       " pitch axis with the C of each octave (note byte N is MIDI key N; key 60 is C4), one for its drum channels with"
                       " a row a drum; labels: MIDI channel and part. Bar numbers above each system.</text>\n",
                       kSvgMargin, kTitleHeight + 12);
    const double column = (kSvgPageWidth - 2 * kSvgMargin) / kLegendColumns;
    double y = kTitleHeight + 20;
    for (std::size_t k = 0; k < layout.lanes.size(); ++k) {
        const SvgLane& lane = layout.lanes[k];
        const double x = kSvgMargin + (k % kLegendColumns) * column;
        // The integer division picks the row and the remainder the column: lane index 7 lands in
        // the second row, second column.
        const double row = y + (k / kLegendColumns) * kLegendRow;
        out += format_text("<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"10\" fill=\"%s\"/>"
                           "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n",
                           x, row, part_colour(lane.part, lane.drum).c_str(), x + 16, row + 9,
                           xml_text(lane.label).c_str());
    }
    y += ((layout.lanes.size() + kLegendColumns - 1) / kLegendColumns) * kLegendRow;
    if (marks) {
        draw_marks_legend(*marks, y, out);
        y += kLegendRow;
    }
    // Each pass writes one row of up to 8 names; the inner bound stops at the list's end for a
    // last row that is not full. Only the first row carries the heading.
    for (std::size_t k = 0; k < layout.silent.size(); k += kSilentPerRow) {
        std::string names;
        for (std::size_t i = k; i < std::min(layout.silent.size(), k + kSilentPerRow); ++i)
            names += (names.empty() ? "" : "; ") + xml_text(layout.silent[i]);
        out += format_text("<text x=\"%.0f\" y=\"%.1f\" fill=\"#606060\">%s%s</text>\n", kSvgMargin, y + 9,
                           k == 0 ? "Without notes (channel, part): " : "", names.c_str());
        y += kLegendRow;
    }
}

void draw_lane_backgrounds(const SvgLayout& layout, const SvgSystem& system, std::string& out)
{
    // The background ends where this system's time ends. All systems share one scale, so a system
    // with less time than the longest gets a shorter strip.
    const double right = kSvgLabelWidth + (system.end - system.start) * layout.per_tick;
    for (std::size_t i = 0; i < layout.lanes.size(); ++i) {
        const SvgLane& lane = layout.lanes[i];
        const double y = lanes_top(layout, system) + lane.top;
        out += format_text("<rect x=\"0\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", y, right,
                           lane.height, i % 2 ? "#f6f6f6" : "#eaeaea");
        out += format_text("<text x=\"4\" y=\"%.1f\">%s</text>\n", y + 12, xml_text(lane.label).c_str());
        out += format_text("<text x=\"4\" y=\"%.1f\" font-size=\"8\" fill=\"#707070\">%s</text>\n", y + 22,
                           lane.channels_text.c_str());
    }
}

// The C of every octave in a melodic lane's range, as a faint line and a
// name, or its lowest note when there is none; each row of a drum lane
// named.
void draw_pitch_axis(const SvgLayout& layout, const SvgSystem& system, std::string& out)
{
    const double right = kSvgLabelWidth + (system.end - system.start) * layout.per_tick;
    for (const SvgLane& lane : layout.lanes) {
        const double y = lanes_top(layout, system) + lane.top;
        if (lane.drum) {
            for (std::size_t r = 0; r < lane.rows.size(); ++r)
                out += format_text("<text x=\"%.0f\" y=\"%.1f\" font-size=\"7\" text-anchor=\"end\" "
                                   "fill=\"#707070\">%s</text>\n",
                                   kSvgLabelWidth - 3, y + pitch_offset(lane, lane.rows[r]) + 2.5,
                                   xml_text(lane.row_names[r]).c_str());
            continue;
        }
        std::vector<int> marks;
        // A C is a multiple of 12. The test for p >= 0 is needed because a folded note's written
        // pitch can take the range below zero, where -12 % 12 is 0 as well.
        for (int p = lane.low; p <= lane.high; ++p)
            if (p >= 0 && p % 12 == 0)
                marks.push_back(p);
        // A range such as 61 to 70 holds no C, so its lowest note is named instead, without a
        // line. A lowest pitch outside 0 to 255 is not a note byte and stays unnamed.
        if (marks.empty() && lane.low >= 0 && lane.low <= 255)
            marks.push_back(lane.low);
        for (int p : marks) {
            const double py = y + pitch_offset(lane, p);
            out += format_text("<text x=\"%.0f\" y=\"%.1f\" font-size=\"8\" text-anchor=\"end\" "
                               "fill=\"#707070\">%s</text>\n",
                               kSvgLabelWidth - 3, py + 3, note_name(p).c_str());
            if (p % 12 == 0)
                out += format_text("<path stroke=\"#c8c8c8\" stroke-width=\"0.5\" d=\"M%.0f %.1fH%.1f\"/>\n",
                                   kSvgLabelWidth, py, right);
        }
    }
}

// Gathers the bar lines of a system in one path element, appended at the end, while the bar
// numbers go straight to the output. The system's closing line is added separately, since no bar
// of this system starts there.
void draw_bars(const SvgLayout& layout, const SvgSystem& system, std::string& out)
{
    const double top = lanes_top(layout, system);
    std::string lines = "<path stroke=\"#a0a0a0\" stroke-width=\"0.7\" d=\"";
    // Starts one gap to the left of zero so that the first bar of a system gets its number.
    double last_label = -kMinLabelGap;
    for (std::size_t b = system.first_bar; b < system.first_bar + system.bars; ++b) {
        const double x = time_x(layout, system, layout.bars[b].first);
        lines += format_text("M%.1f %.1fV%.1f", x, top - 4, top + layout.lanes_height);
        // Numbers that would crowd the last one written are left out, though their lines stay.
        // With bars 20 pixels apart, the second is skipped and the third, 40 pixels on, is
        // numbered.
        if (x - last_label >= kMinLabelGap) {
            out += format_text("<text x=\"%.1f\" y=\"%.1f\" fill=\"#505050\">%llu</text>\n", x + 2, top - 5,
                               static_cast<unsigned long long>(layout.bars[b].second));
            last_label = x;
        }
    }
    const double end_x = time_x(layout, system, system.end);
    lines += format_text("M%.1f %.1fV%.1f", end_x, top, top + layout.lanes_height);
    out += lines + "\"/>\n";
}

// A note drawn in every system it sounds in, cut at the systems' edges; a
// drum hit as a short bar in its row.
void draw_note(const SvgLayout& layout, const SvgLane& lane, std::uint64_t start, std::uint64_t length, int pitch,
               std::string& out)
{
    const std::uint64_t end = start + length;
    // Starts at the system that holds the note's start and goes on while systems begin before its
    // end. With systems meeting at tick 1000, a note from 950 to 1050 is drawn as 950 to 1000 in
    // one and 1000 to 1050 in the next.
    for (std::size_t s = system_at(layout, start); s < layout.systems.size() && layout.systems[s].start < end; ++s) {
        const SvgSystem& sys = layout.systems[s];
        const std::uint64_t from = std::max(start, sys.start), to = std::min(end, sys.end);
        // A note of length 0 has nothing to draw.
        if (to <= from)
            continue;
        const double x = time_x(layout, sys, from);
        // The final width is 9 for a note 10 pixels wide, 1.5 for 1.5 and 1 for 0.3, so that even
        // the shortest note stays visible.
        double w = (to - from) * layout.per_tick;
        // A pixel of gap keeps repeated notes apart where they are wide enough.
        w = w >= 2.0 ? w - 1.0 : std::max(w, 1.0);
        // pitch_offset gives the middle of the pitch's row, hence the half height taken off below.
        const double y = lanes_top(layout, sys) + lane.top + pitch_offset(lane, pitch);
        if (lane.drum)
            out += format_text("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.0f\"/>\n", x,
                               y - kDrumHitHeight / 2, std::min(w, 4.0), kDrumHitHeight);
        else
            out += format_text("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n", x,
                               y - kNoteHeight / 2, w, kNoteHeight);
    }
}

void draw_lane_notes(const SvgLayout& layout, const FmSong& song, const SvgLane& lane, std::string& out)
{
    // The group carries the fill, which keeps the colour out of every single note element.
    out += format_text("<g fill=\"%s\">\n", part_colour(lane.part, lane.drum).c_str());
    for (std::size_t c : lane.channels) {
        const ChannelPlayback& play = song.plays[c];
        // All hits of a drum channel go to one row, whatever their own pitches are. make_lane
        // built the rows from the same function, so the row is found.
        const int row = lane.drum ? drum_row_pitch(play) : 0;
        for (const PlayedNote& n : play.notes)
            draw_note(layout, lane, n.start, n.length, lane.drum ? row : n.pitch, out);
    }
    out += "</g>\n";
}
}

std::string export_svg(const FmBytes& file, const VoiceMap& voices, const RollMarks* marks)
{
    FmSong song = load_song(file);
    // Any error ends the export with the first message, so the code below can count on one whole
    // playback for each channel.
    if (!song.errors.empty())
        throw FmError(song.errors.front());
    // Music of length 0 still gets a span of one quarter, to have a bar and a system to draw.
    const std::uint64_t end = std::max<std::uint64_t>(song_length(song), fm_limits::kTicksPerQuarter);

    std::size_t notes = 0;
    for (const ChannelPlayback& play : song.plays)
        notes += play.notes.size();
    // The legend's height depends on the lanes, which do not depend on where
    // the systems begin.
    SvgLayout layout = layout_piano_roll(song, voices, marks, end, 0.0);
    const double legend = 12 + legend_rows(layout, marks != nullptr) * kLegendRow;
    // The second layout is the one drawn; the first only told how many lanes and silent parts the
    // legend lists. With 6 legend rows, legend is 12 + 96 = 108 and the systems begin at 24 + 108
    // + 8 = 140.
    layout = layout_piano_roll(song, voices, marks, end, kTitleHeight + legend + 8);

    std::string out;
    // Each note is one short element; reserving keeps a picture of a million
    // of them from being copied as it grows.
    out.reserve(4096 + layout.systems.size() * layout.lanes.size() * 256 + notes * 64);
    out += format_text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                       "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"10\">\n",
                       kSvgPageWidth, layout.height, kSvgPageWidth, layout.height);
    out += format_text("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", kSvgPageWidth, layout.height);
    // The title is put together as markup, so each piece of outside text is escaped before it is
    // joined; escaping the whole afterwards would break the tspan.
    std::string title = song.header.has_title ? xml_text(song.header.title) : std::string("(no title)");
    if (marks)
        title += " <tspan font-weight=\"normal\">against " + xml_text(marks->song_name) + "</tspan>";
    out += format_text("<text x=\"%.0f\" y=\"18\" font-size=\"15\" font-weight=\"bold\">%s</text>\n", kSvgMargin,
                       title.c_str());
    draw_legend(layout, marks, out);
    for (const SvgSystem& system : layout.systems) {
        draw_lane_backgrounds(layout, system, out);
        draw_pitch_axis(layout, system, out);
        draw_bars(layout, system, out);
    }
    // Must follow the loop over the systems: a background written after the notes would cover
    // them.
    for (const SvgLane& lane : layout.lanes)
        draw_lane_notes(layout, song, lane, out);
    if (marks)
        draw_roll_marks(layout, *marks, out);
    out += "</svg>\n";
    return out;
}
