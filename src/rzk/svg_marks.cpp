/*
 * Draws the findings of a comparison over a finished roll. draw_roll_marks opens one group for
 * each kind of mark, which carries the colour, and the functions for the kinds append bare shapes
 * to it. note_y finds the height of a note through the layout's lanes, and its negative result
 * makes the callers leave the note out. The legend row is written separately by draw_marks_legend,
 * before the systems, so its samples name their colours themselves.
 */
#include "rzk/svg_marks.h"

#include <algorithm>

#include "rzk/svg_style.h"
#include "base/text_format.h"

namespace {
const char kGhost[] = "#d02020";
const char kMove[] = "#1060d0";
const char kFold[] = "#e07000";
const char kMarker[] = "#8030a0";
constexpr double kGhostHeight = 3.0;
constexpr double kDrumGhostHeight = 8.0;   // round a hit that plays at the same place
constexpr double kLabelRow = 11.0;
constexpr double kLabelRoom = 90.0;   // pixels a marker's text may take before the next moves down a row

// The y of a note's pitch in its lane in a system, or a negative value when
// the roll has no place for it.
double note_y(const SvgLayout& layout, const SvgSystem& system, const RollNote& n)
{
    const SvgLane* lane = lane_for(layout, n.channel, n.drum);
    if (!lane)
        return -1.0;
    const double offset = pitch_offset(*lane, n.pitch);
    // The layout counted the marks' pitches in when it sized the lanes, so with the same marks
    // their notes have a place; the negative value covers a pitch that the lane does not hold.
    return offset < 0 ? -1.0 : lanes_top(layout, system) + lane->top + offset;
}

void draw_ghost(const SvgLayout& layout, const RollNote& n, std::string& out)
{
    // A note without length is taken as one tick long, so that its outline still appears.
    const std::uint64_t end = std::max(n.end, n.start + 1);
    for (std::size_t s = system_at(layout, n.start); s < layout.systems.size() && layout.systems[s].start < end;
         ++s) {
        const SvgSystem& sys = layout.systems[s];
        const double y = note_y(layout, sys, n);
        // Leaves altogether instead of trying the next system, since the lanes are the same in all
        // of them.
        if (y < 0)
            return;
        // A drum hit is at most 4 wide and 6 high. Its outline is 6 by 8 and starts 1 pixel
        // further left, so it frames a hit of full width by 1 pixel on each side.
        const double x = time_x(layout, sys, std::max(n.start, sys.start)) - (n.drum ? 1.0 : 0.0);
        const double h = n.drum ? kDrumGhostHeight : kGhostHeight;
        // A melodic outline follows the note's length in this system, less the 1 pixel gap that
        // played notes have, but is at least 2 wide.
        const double w = n.drum ? 6.0 : std::max(2.0, time_x(layout, sys, std::min(end, sys.end)) - x - 1.0);
        out += format_text("<rect class=\"ghost\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n", x,
                           y - h / 2, w, h);
    }
}

// The line stays in the system of the written start, cut at its edge.
void draw_move(const SvgLayout& layout, const RollNote& n, std::string& out)
{
    // Indexing here relies on there being at least one system, which draw_roll_marks checks first.
    const SvgSystem& sys = layout.systems[system_at(layout, n.start)];
    const double y = note_y(layout, sys, n);
    if (y < 0)
        return;
    // The circle sits at the written start and the line runs to the played one, so it can point
    // either way.
    const double from = time_x(layout, sys, n.start), to = time_x(layout, sys, n.played);
    out += format_text("<path class=\"move\" d=\"M%.1f %.1fH%.1f\"/><circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.5\"/>\n",
                       from, y, to, from, y);
}

void draw_fold(const SvgLayout& layout, const RollNote& n, std::string& out)
{
    const SvgSystem& sys = layout.systems[system_at(layout, n.start)];
    const double y = note_y(layout, sys, n);
    if (y < 0)
        return;
    // The cross is drawn round the origin and moved into place, which centres it on the written
    // start and pitch.
    out += format_text("<path class=\"fold\" transform=\"translate(%.1f %.1f)\" d=\"M-2.5 -2.5L2.5 2.5M-2.5 "
                       "2.5L2.5 -2.5\"/>\n",
                       time_x(layout, sys, n.start), y);
}

// Spreads the labels over two rows by remembering where each row's last text is taken to end. It
// expects the labels in order of time, as the rows are cleared whenever the system changes.
void draw_labels(const SvgLayout& layout, const std::vector<RollLabel>& labels, std::string& out)
{
    double row_end[2] = {0, 0};
    // No system has this index, so the first label always sets up its system.
    std::size_t current = layout.systems.size();
    for (const RollLabel& label : labels) {
        const std::size_t s = system_at(layout, label.time);
        const SvgSystem& sys = layout.systems[s];
        if (s != current) {
            row_end[0] = row_end[1] = 0;
            current = s;
        }
        const double x = time_x(layout, sys, label.time);
        // Takes the upper row if free, then the lower, else the one that frees up first. Labels at
        // x 260, 300 and 340 go to rows 0, 1 and 0: the rows end at 350 and 390 by then, so the
        // third overlaps in the upper one.
        const int row = x >= row_end[0] ? 0 : x >= row_end[1] ? 1 : (row_end[0] <= row_end[1] ? 0 : 1);
        row_end[row] = x + kLabelRoom;
        const double text_y = sys.top + 9 + row * kLabelRow;
        out += format_text("<path class=\"marker\" d=\"M%.1f %.1fV%.1f\"/>\n", x, text_y + 2,
                           lanes_top(layout, sys) + layout.lanes_height);
        // The text is cut before it is escaped, so the cut cannot split an escape sequence.
        out += format_text("<text class=\"marker\" stroke=\"none\" x=\"%.1f\" y=\"%.1f\">%s%s</text>\n", x + 2, text_y,
                           label.cue ? "cue: " : "", xml_text(label.text.substr(0, 40)).c_str());
    }
}
}

// Puts four samples side by side at fixed offsets of 0, 300, 620 and 900 pixels, each with the
// size of its list. Findings that were counted but not listed are only mentioned when there are
// some.
void draw_marks_legend(const RollMarks& marks, double y, std::string& out)
{
    const double x = kSvgMargin;
    out += format_text("<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"4\" fill=\"none\" stroke=\"%s\"/>"
                       "<text x=\"%.1f\" y=\"%.1f\">%zu dropped: the song's note where it was written</text>\n",
                       x, y + 3, kGhost, x + 18, y + 9, marks.dropped.size());
    out += format_text("<path d=\"M%.1f %.1fH%.1f\" stroke=\"%s\" stroke-width=\"1.2\"/>"
                       "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.5\" fill=\"%s\"/>"
                       "<text x=\"%.1f\" y=\"%.1f\">%zu moved: from the written start to the played one</text>\n",
                       x + 300, y + 5, x + 314, kMove, x + 300, y + 5, kMove, x + 318, y + 9, marks.moved.size());
    out += format_text("<path d=\"M%.1f %.1fL%.1f %.1fM%.1f %.1fL%.1f %.1f\" stroke=\"%s\" stroke-width=\"1.2\"/>"
                       "<text x=\"%.1f\" y=\"%.1f\">%zu folded by octaves: the written pitch</text>\n",
                       x + 620, y + 2, x + 626, y + 8, x + 620, y + 8, x + 626, y + 2, kFold, x + 632, y + 9,
                       marks.folded.size());
    std::string more = marks.not_drawn > 0 ? format_text("; %ld more not drawn", marks.not_drawn) : std::string();
    out += format_text("<path d=\"M%.1f %.1fV%.1f\" stroke=\"%s\" stroke-dasharray=\"2 1\"/>"
                       "<text x=\"%.1f\" y=\"%.1f\">%zu markers and cue points of the song%s</text>\n",
                       x + 900, y, y + 10, kMarker, x + 906, y + 9, marks.labels.size(), more.c_str());
}

void draw_roll_marks(const SvgLayout& layout, const RollMarks& marks, std::string& out)
{
    if (layout.systems.empty())
        return;
    out += format_text("<g fill=\"none\" stroke=\"%s\" stroke-width=\"0.9\">\n", kGhost);
    for (const RollNote& n : marks.dropped)
        draw_ghost(layout, n, out);
    // Each of these strings closes the group before it and opens the next, so the order of the
    // calls decides the colour of the shapes.
    out += format_text("</g>\n<g stroke=\"%s\" fill=\"%s\" stroke-width=\"1.2\">\n", kMove, kMove);
    for (const RollNote& n : marks.moved)
        draw_move(layout, n, out);
    out += format_text("</g>\n<g stroke=\"%s\" stroke-width=\"1.2\">\n", kFold);
    for (const RollNote& n : marks.folded)
        draw_fold(layout, n, out);
    out += format_text("</g>\n<g stroke=\"%s\" stroke-width=\"0.8\" stroke-dasharray=\"2 1\" fill=\"%s\" "
                       "font-size=\"9\">\n",
                       kMarker, kMarker);
    draw_labels(layout, marks.labels, out);
    out += "</g>\n";
}
