#include "compare/report.h"

long room_warnings(const ComparisonReport& r)
{
    long count = 0;
    for (const RoomLine& line : r.room)
        count += line.warning;
    return count;
}

bool has_strict_findings(const ComparisonReport& r)
{
    return !r.missing.empty() || !r.moved.empty() || !r.length.empty() || !r.folded.empty() ||
           !r.configuration.empty() || !r.unexplained.empty();
}
