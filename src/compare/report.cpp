/*
 * Derives names, totals and a verdict from a finished report, and caps how many findings a list
 * stores while still counting them all.
 */
#include "compare/report.h"

const char* room_kind_name(RoomKind kind)
{
    switch (kind) {
    case RoomKind::Channel: return "channel";
    case RoomKind::File: return "file";
    case RoomKind::Channels: return "channels";
    case RoomKind::Slots: return "slots";
    }
    return "";
}

long room_warnings(const ComparisonReport& r)
{
    long count = 0;
    for (const RoomLine& line : r.room)
        count += line.warning;
    return count;
}

bool has_strict_findings(const ComparisonReport& r)
{
    // Moves within the grid, drum hits at the hit length and room warnings do not make a
    // comparison fail the strict test.
    return r.missing.count() + r.moved.count() + r.length.count() + r.folded.count() + r.configuration.count() +
               r.unexplained.count() > 0;
}

void FindingList::add(const Finding& finding)
{
    if (listed.size() < kListedFindings)
        listed.push_back(finding);
    else
        ++more;
}
