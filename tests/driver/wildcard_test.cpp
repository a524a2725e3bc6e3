/*
 * Checks wildcard_match against a table of patterns and names: the whole name has to match, * may
 * stand for nothing, ? takes exactly one byte, and case is ignored for ASCII letters only.
 */
#include <gtest/gtest.h>

#include "driver/batch.h"

namespace {
TEST(Wildcard, MatchesLikeTheDirectorySearch)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // For *.mid to match a.b.mid, the star has to run past the first dot.
    const Case cases[] = {
        {"*.mid", "song.mid", true},
        {"*.mid", "SONG.MID", true},
        {"*.MID", "song.mid", true},
        {"*.mid", "song.mid.bak", false},
        {"*.mid", "a.b.mid", true},
        {"*.mid", ".mid", true},
        {"s?ng.mid", "song.mid", true},
        {"s?ng.mid", "sng.mid", false},
        {"*o*.m?d", "foo.mud", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"?", "\xE9", true},
        {"\xC9", "\xE9", false},   // only ASCII letters fold
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}
}
