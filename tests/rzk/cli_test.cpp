#include <gtest/gtest.h>

#include "fm_fixture.h"
#include "rzk/midi_export.h"
#include "rzk/svg_export.h"

namespace {
Bytes broken_file()
{
    FmFixture f;
    f.channels.push_back(concat({preamble_hex(), from_hex("6D 70 62 30 75 FF FF")}));
    return fm_image(f);
}

TEST(Rzkdump, HelpAndVersion)
{
    TempDir dir;
    DumpResult help = run_rzkdump(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: rzkdump FILE.fm\n", 0), 0u) << help.out;
    DumpResult version = run_rzkdump(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("rzkdump ", 0), 0u);
}

TEST(Rzkdump, UsageErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--frobnicate", "a.fm"}, {"--midi"}, {"a.fm", "b.fm"}, {"--check", "--midi", "o.mid", "a.fm"},
        {"--force", "a.fm"}};
    TempDir dir;
    for (const auto& args : cases) {
        DumpResult r = run_rzkdump(dir, args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try 'rzkdump --help'."), std::string::npos) << r.err;
    }
}

TEST(Rzkdump, ChecksFilesAndReportsProblemsOnStandardError)
{
    TempDir dir;
    dir.write("good.fm", small_fm());
    dir.write("bad.fm", broken_file());
    DumpResult good = run_rzkdump(dir, {"--check", "good.fm"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out, "good.fm: sound\n");
    EXPECT_EQ(good.err, "");

    DumpResult both = run_rzkdump(dir, {"--check", "good.fm", "bad.fm"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.out, "good.fm: sound\n");
    EXPECT_EQ(both.err, "bad.fm: channel 1 at 2064: unknown command byte 0x62 at offset 2072\n");

    DumpResult missing = run_rzkdump(dir, {"--check", "none.fm"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "rzkdump: none.fm: no such file\n");
}

TEST(Rzkdump, ListsOnStandardOutput)
{
    TempDir dir;
    dir.write("a.fm", small_fm());
    DumpResult r = run_rzkdump(dir, {"a.fm"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("file      a.fm (2077 bytes)\nmagic     \"RZKM\"\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("      2072  30 30                           0  1:1        note C4 48\n"), std::string::npos);

    dir.write("bad.fm", broken_file());
    DumpResult bad = run_rzkdump(dir, {"bad.fm"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "rzkdump: bad.fm: channel 1 at 2064: unknown command byte 0x62 at offset 2072\n");

    dir.write("short.fm", Bytes(100, 0));
    DumpResult short_file = run_rzkdump(dir, {"short.fm"});
    EXPECT_EQ(short_file.status, 1);
    EXPECT_EQ(short_file.out, "");
    EXPECT_EQ(short_file.err, "rzkdump: short.fm: file is 100 bytes, shorter than the 2063-byte header\n");
}

TEST(Rzkdump, WritesMidiAndSvgFiles)
{
    TempDir dir;
    Bytes file = small_fm();
    dir.write("a.fm", file);
    DumpResult r = run_rzkdump(dir, {"--midi", "a.mid", "--svg=a.svg", "a.fm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("a.mid"), export_midi(file));
    std::string svg = export_svg(file);
    EXPECT_EQ(dir.read("a.svg"), Bytes(svg.begin(), svg.end()));

    dir.write("bad.fm", broken_file());
    DumpResult bad = run_rzkdump(dir, {"--midi", "bad.mid", "bad.fm"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_FALSE(dir.exists("bad.mid"));

    DumpResult unwritable = run_rzkdump(dir, {"--midi", "no/such/dir/a.mid", "a.fm"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "rzkdump: no/such/dir/a.mid: cannot be created\n");
}
}
