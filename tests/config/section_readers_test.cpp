/*
 * Feeds short configuration texts to read_configuration and compares three results: whether
 * FatalExit came out, the tables as printed by dump, and the text of the messages. Most tests are
 * tables of ConfigCase run through ConfigurationReading::check, which starts each case with a new
 * Configuration, an emptied message log and an emptied console. The log and the console outlive a
 * case, so without that clearing a reading would be judged by its predecessor's messages. Two
 * tests call read_configuration themselves: one needs far more warnings than the log holds, the
 * other queries the tables through the lookup functions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_log.h"
#include "config/config_reader.h"
#include "config/tables.h"
#include "support/console_capture.h"

using namespace std::string_literals;

namespace {
// Every entry of the tables that differs from its initial state, one a line,
// so that a case states only what its text changes.
std::string dump(const Configuration& config)
{
    // The blocks below fix the order of the lines: programs, drumset count, drumsetno entries,
    // drum keys, sustain, PCM names. Expected texts follow this order even where the input has its
    // sections in another one.
    std::ostringstream out;
    for (int p = 0; p < kProgramRows; ++p) {
        const ProgramRow& r = config.programs.rows[static_cast<std::size_t>(p)];
        // One nonzero value is enough to print the row, so a row read as all zeros looks the same
        // as a row never read.
        if (r.pcm_number || r.envelope || r.octave || r.level_offset || r.extra_voice_value || r.extra_voice_parameter)
            out << "prog " << p << ": " << r.pcm_number << ' ' << r.envelope << ' ' << r.octave << ' '
                << r.level_offset << ' ' << r.extra_voice_value << ' ' << r.extra_voice_parameter << '\n';
    }
    if (config.drums.count)
        out << "drumsets " << config.drums.count << '\n';
    // Entries hold the program number less one. A listed program 1 is stored as 0 and leaves no
    // line: "*drumsetno 1 17 33" alone shows only entries 1 and 2, with 16 and 32.
    for (std::size_t i = 0; i < config.drums.program.size(); ++i)
        if (config.drums.program[i])
            out << "drumsetno " << i << ": " << config.drums.program[i] << '\n';
    for (int s = 0; s < kDrumSets; ++s)
        for (int k = 0; k < kDrumKeyRows; ++k) {
            const DrumKeyRow& r = config.drums.sets[static_cast<std::size_t>(s)].keys[static_cast<std::size_t>(k)];
            if (r.pcm_number || r.envelope || r.note || r.level_offset || r.pan)
                out << "drum " << s << '/' << k << ": " << r.pcm_number << ' ' << r.envelope << ' ' << r.note << ' '
                    << r.level_offset << ' ' << r.pan << '\n';
        }
    if (config.sustain)
        out << "sustain applied\n";
    for (int n = 0; n < kPcmNumbers; ++n)
        if (!config.pcm_files.name[static_cast<std::size_t>(n)].empty())
            out << "pcm " << n << ": " << config.pcm_files.name[static_cast<std::size_t>(n)] << '\n';
    return out.str();
}

// Each copy ends in a line feed, because a value standing directly before the end of the text or a
// '*' would not be read.
std::string rows(const std::string& row, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += row + "\n";
    return text;
}

std::string dump_rows(const std::string& prefix, int first, int count, const std::string& values)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += prefix + std::to_string(i) + ": " + values + "\n";
    return text;
}

std::string first_keys_of_sets(int sets, const std::string& values)
{
    std::string text;
    for (int s = 0; s < sets; ++s)
        text += "drum " + std::to_string(s) + "/0: " + values + "\n";
    return text;
}

struct ConfigCase {
    const char* label;
    // A std::string, not a character pointer, since some cases contain 0x00 bytes; their literals
    // need the s suffix to keep what follows the first one.
    std::string text;
    std::string tables;     // dump() afterwards
    std::string messages;   // appended to the message log, or printed by a fatal end
    bool fatal = false;
};

class ConfigurationReading : public ::testing::Test {
protected:
    void check(const ConfigCase& c)
    {
        SCOPED_TRACE(c.label);
        discard_message_log();
        console.clear();
        auto config = std::make_unique<Configuration>();
        std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
        bool fatal = false;
        try {
            read_configuration(*config, bytes);
        } catch (const FatalExit&) {
            fatal = true;
        }
        EXPECT_EQ(fatal, c.fatal);
        // The tables are compared after a fatal end too: config lives outside the try block, and
        // the rows read before the refused one must still be in it.
        EXPECT_EQ(dump(*config), c.tables);
        // A fatal end prints the log; otherwise the messages wait in it.
        EXPECT_EQ(c.fatal ? console : pending_messages(), c.messages);
        // The other place must be empty: nothing stays pending after a fatal end, and nothing is
        // printed early after a normal one.
        EXPECT_EQ(c.fatal ? pending_messages() : console, "");
    }

    // Must stay declared before console, which is bound to its text member; members are
    // initialized in the order of their declaration.
    ConsoleCapture capture;
    std::string& console = capture.text;
};

// The keyword is the token after a '*', compared with its case. For a '*' the tokenizer returns
// "*" and leaves the character unread, which is why "**program" still finds its section at the
// second one. The same "*" comes back for a value that touches a '*' or the end of the text, and
// as a number it reads 0: "*program 4 2 1 5 0 6" without a line feed gives 4 2 1 5 0 0.
TEST_F(ConfigurationReading, TopLevelScanFindsSectionsByTheirExactKeyword)
{
    const ConfigCase cases[] = {
        {"empty file", "", "", ""},
        {"comments only", "; a * b\n;pcmfile 1 X\n; no line feed", "", ""},
        {"text outside sections is ignored", "Song set 12 34\n*program 1 1 1 0 0 0\n", "prog 0: 1 1 1 0 0 0\n", ""},
        {"Program with a capital is not a keyword", "*Program 1 1 1 0 0 0\n*pcmfile 1 A\n", "pcm 1: A\n", ""},
        {"unknown keyword skipped up to the next '*'", "*voices 3 4 5\n*pcmfile 2 B\n", "pcm 2: B\n", ""},
        {"a keyword ends at its first 0x00 byte", "*pcmfile\0x 2 B\n*pcm\0file 3 C\n"s, "pcm 2: B\n", ""},
        {"a lone '*' is dropped and the next '*' starts a keyword", "**program 2 1 1 0 0 0\n",
         "prog 0: 2 1 1 0 0 0\n", ""},
        {"keyword after blanks and a comment on the next line", "*  ; sections follow\n program 3 2 1 0 0 0\n",
         "prog 0: 3 2 1 0 0 0\n", ""},
        {"a row may spread over lines and separators", "*program 4,2:1=5\t0\n6\r\n", "prog 0: 4 2 1 5 0 6\n", ""},
        {"last value directly before the end is not read", "*program 4 2 1 5 0 6", "prog 0: 4 2 1 5 0 0\n", ""},
        {"value directly before '*' is not read, the '*' still starts a keyword",
         "*program 4 2 1 5 0 6*pcmfile 4 P.PCM\n", "prog 0: 4 2 1 5 0 0\npcm 4: P.PCM\n", ""},
        {"';' right after a value ends it", "*program 4 2 1 5 0 6;six\n", "prog 0: 4 2 1 5 0 6\n", ""},
        {"sections in any order, any number of times", "*pcmfile 1 A\n*program 1 1 1 0 0 0\n*pcmfile 2 B\n",
         "prog 0: 1 1 1 0 0 0\npcm 1: A\npcm 2: B\n", ""},
    };
    // No case depends on the one before it, so cases can be added or moved freely.
    for (const ConfigCase& c : cases)
        check(c);
}

// Values are reduced to the range -32768 to 32767: 65537 becomes 1, 70000 becomes 4464, 40000
// becomes 40000 - 65536 = -25536, and -32769 becomes 32767. The PCM number is checked after this
// step, so 65792 is refused as 256.
TEST_F(ConfigurationReading, ProgramSection)
{
    // In the case cut short, row 1 gets 8 and then meets the unread '*' for its five other values.
    // They become 0, the envelope 0 warns, and the '*' met as the first value of row 2 ends the
    // section. A refused PCM number ends the run before its envelope is looked at, so the 9 after
    // 256 gives no warning.
    const ConfigCase cases[] = {
        {"rows fill programs 0, 1, ...; a second section starts again at row 0",
         "*program\n" + rows("7 1 1 0 0 0", 4) + "*program\n8 2 0 -3 5 9\n",
         "prog 0: 8 2 0 -3 5 9\nprog 1: 7 1 1 0 0 0\nprog 2: 7 1 1 0 0 0\nprog 3: 7 1 1 0 0 0\n", ""},
        {"envelopes outside 1 to 4 warn with the row number and are stored",
         "*program\n1 1 1 0 0 0\n1 0 1 0 0 0\n1 4 1 0 0 0\n1 5 1 0 0 0\n",
         "prog 0: 1 1 1 0 0 0\nprog 1: 1 0 1 0 0 0\nprog 2: 1 4 1 0 0 0\nprog 3: 1 5 1 0 0 0\n",
         "something wrong in def. file at prog:[1%]envelope\n"
         "something wrong in def. file at prog:[3%]envelope\n"},
        {"a row cut short reads '*' as 0 for the missing values; the next row ends the section",
         "*program 9 1 1 0 0 0 8 *pcmfile 1 A\n", "prog 0: 9 1 1 0 0 0\nprog 1: 8 0 0 0 0 0\npcm 1: A\n",
         "something wrong in def. file at prog:[1%]envelope\n"},
        {"decimal values: reduced modulo 65536, reading stops at the first non-digit",
         "*program 65537 +2 70000 40000 -32769 12abc\n1x 1 abc -0 0 0\n",
         "prog 0: 1 2 4464 -25536 32767 12\nprog 1: 1 1 0 0 0 0\n", ""},
        {"rows past 129 are read and ignored, the section stays aligned",
         "*program\n" + rows("5 1 1 0 0 0", 129) + "6 2 1 0 0 0\n*pcmfile 5 V.PCM\n",
         dump_rows("prog ", 0, 129, "5 1 1 0 0 0") + "pcm 5: V.PCM\n", ""},
        {"PCM number 256 ends the run before the rest of its row",
         "*program 1 1 1 0 0 0\n256 9 1 0 0 0\n", "prog 0: 1 1 1 0 0 0\n",
         "error in rzk.cfg PCM number 256\n", true},
        {"negative PCM number ends the run; earlier warnings are printed first",
         "*program 1 7 1 0 0 0\n-1 9 1 0 0 0\n", "prog 0: 1 7 1 0 0 0\n",
         "something wrong in def. file at prog:[0%]envelope\nerror in rzk.cfg PCM number -1\n", true},
        {"a PCM number that reduces to 256", "*program 65792 1 1 0 0 0\n", "",
         "error in rzk.cfg PCM number 256\n", true},
    };
    for (const ConfigCase& c : cases)
        check(c);
}

// A key row has five values, and its place in the section is its key; the note value does not
// choose it. Each *drum moves on to the next set even when it is empty: of the three sections in
// the first case, the second leaves set 1 untouched and the third fills set 2.
TEST_F(ConfigurationReading, DrumSections)
{
    // *drumset takes one digit, so "12" means 1, and unlike the other values a missing or
    // nonnumeric one is fatal. *drumsetno overwrites only what it lists: 1 17 33 stores 0, 16 and
    // 32, and a later 5 changes entry 0 to 4 while entries 1 and 2 stay.
    const ConfigCase cases[] = {
        {"each drum section fills the next set, key 0 first; an empty section counts",
         "*drum 1 1 35 0 64 2 2 36 -5 0\n*drum\n*drum 3 3 37 4 127\n",
         "drum 0/0: 1 1 35 0 64\ndrum 0/1: 2 2 36 -5 0\ndrum 2/0: 3 3 37 4 127\n", ""},
        {"drum envelope warnings name the key", "*drum 1 1 35 0 64 1 0 36 0 64 1 5 37 0 64\n",
         "drum 0/0: 1 1 35 0 64\ndrum 0/1: 1 0 36 0 64\ndrum 0/2: 1 5 37 0 64\n",
         "something wrong in def. file at drum:[1%]envelope\n"
         "something wrong in def. file at drum:[2%]envelope\n"},
        {"drum PCM number outside 0 to 255 ends the run before the rest of its row",
         "*drum 255 1 35 0 64 1000 9 36 0 64\n", "drum 0/0: 255 1 35 0 64\n",
         "error in rzk.cfg PCM number 1000\n", true},
        {"keys past 129 are read and ignored", "*drum\n" + rows("2 1 40 0 64", 130) + "*pcmfile 2 D.PCM\n",
         dump_rows("drum 0/", 0, 129, "2 1 40 0 64") + "pcm 2: D.PCM\n", ""},
        {"drum sections past the 16th are read and ignored",
         rows("*drum 1 1 36 0 64", 16) + "*drum 7 2 36 0 64\n*pcmfile 1 K.PCM\n",
         first_keys_of_sets(16, "1 1 36 0 64") + "pcm 1: K.PCM\n", ""},
        {"drumset: only the first character counts; the rest of the line is left to the top level",
         "*drumset 12 7 7\n", "drumsets 1\n", ""},
        {"drumset with digits after the first", "*drumset 3abc\n", "drumsets 3\n", ""},
        {"drumset without its value", "*drumset\n*program 1 1 1 0 0 0\n", "", "error in rzk.cfg '*drumset'\n", true},
        {"drumset at the end of the file", "*drumset 2", "", "error in rzk.cfg '*drumset'\n", true},
        {"drumset value that is not a digit", "*drumset x\n", "", "error in rzk.cfg '*drumset'\n", true},
        {"drumsetno stores program - 1 from entry 0; a later section starts again at entry 0",
         "*drumsetno 1 17 33\n*drumsetno 5\n", "drumsetno 0: 4\ndrumsetno 1: 16\ndrumsetno 2: 32\n", ""},
        {"drumsetno entries past the 16th are ignored", "*drumsetno " + rows("2", 17) + "*pcmfile 1 E\n",
         dump_rows("drumsetno ", 0, 16, "1") + "pcm 1: E\n", ""},
    };
    for (const ConfigCase& c : cases)
        check(c);
}

// The value only matters as zero or not zero. It must not be reduced like a program value, or
// 65536 would become 0 and switch the pedal off.
TEST_F(ConfigurationReading, SustainSection)
{
    // An empty dump means either "set to 0" or "never set". Cases that expect a 0 from odd input
    // therefore begin with "*sustain 1", so that the later section has something to undo.
    const ConfigCase cases[] = {
        {"without the section the pedal is ignored", "*pcmfile 1 A\n", "pcm 1: A\n", ""},
        {"1 applies the pedal, in any position", "*pcmfile 1 A\n*sustain 1\n*program 1 1 1 0 0 0\n",
         "prog 0: 1 1 1 0 0 0\nsustain applied\npcm 1: A\n", ""},
        {"0 ignores it", "*sustain 0\n", "", ""},
        {"a later section overrides an earlier one", "*sustain 1\n*sustain 0\n*pcmfile 2 B\n*sustain 1\n",
         "sustain applied\npcm 2: B\n", ""},
        {"comments and separators around the value", "*sustain ; the pedal\n = 1 ; applied\n",
         "sustain applied\n", ""},
        {"only the first value counts; the rest up to the next '*' is skipped", "*sustain 0 1 1\n*pcmfile 3 C\n",
         "pcm 3: C\n", ""},
        {"a value that is not a number reads as 0", "*sustain 1\n*sustain yes\n", "", ""},
        {"digits up to the first other character", "*sustain 1st\n", "sustain applied\n", ""},
        {"other numbers apply it too", "*sustain -2\n", "sustain applied\n", ""},
        {"however large: no number wraps to 0", "*sustain 65536\n", "sustain applied\n", ""},
        {"zeros however many, and of either sign, ignore it", "*sustain 1\n*sustain -000\n", "", ""},
        {"a section without its value reads 0 and leaves the '*' to the next keyword",
         "*sustain 1\n*sustain\n*pcmfile 4 D\n", "pcm 4: D\n", ""},
        {"a value directly before the end of the file is not read", "*sustain 1", "", ""},
        {"Sustain with a capital is not the keyword", "*Sustain 1\n", "", ""},
    };
    for (const ConfigCase& c : cases)
        check(c);
}

// The section is a run of number and name pairs. A name is taken as whatever token follows the
// number, so for "4 *program" the returned "*" becomes the name of PCM 4, while the character
// itself is still there to start the next section.
TEST_F(ConfigurationReading, PcmfileSection)
{
    // The literal with "1\0" is split in two because "\02" would be read as a single octal escape.
    // A refused number stops the reading before its name, so B is not stored anywhere.
    const ConfigCase cases[] = {
        {"a later pair replaces the name", "*pcmfile 1 A.PCM 1 B.PCM\n", "pcm 1: B.PCM\n", ""},
        {"tokens beginning with '\\' are skipped", "*pcmfile \\voices 2 C.PCM \\x 3 D.PCM\n",
         "pcm 2: C.PCM\npcm 3: D.PCM\n", ""},
        {"a number without a name before '*' stores \"*\"", "*pcmfile 4 *program 1 1 1 0 0 0\n",
         "prog 0: 1 1 1 0 0 0\npcm 4: *\n", ""},
        {"names are kept whole up to 255 characters", "*pcmfile 0 LONGER_THAN_12.PCM 255 " + std::string(300, 'n') + "\n",
         "pcm 0: LONGER_THAN_12.PCM\npcm 255: " + std::string(255, 'n') + "\n", ""},
        {"a name ends at its first 0x00 byte", "*pcmfile 5 a\0b 6 c\n"s, "pcm 5: a\npcm 6: c\n", ""},
        {"a number ends at its first 0x00 byte", "*pcmfile 1\0" "2 D\n"s, "pcm 1: D\n", ""},
        {"PCM number 256", "*pcmfile 1 A 256 B\n", "pcm 1: A\n", "error in rzk.cfg PCM number 256\n", true},
        {"PCM number -3", "*pcmfile -3 B\n", "", "error in rzk.cfg PCM number -3\n", true},
    };
    for (const ConfigCase& c : cases)
        check(c);
}

// A file may repeat its sections without end, and so its warnings: more than
// the log holds are printed all the same, in their place, by reading the file
// again when the log is printed.
TEST_F(ConfigurationReading, WarningsPastWhatIsHeldArePrintedInTheirPlace)
{
    // 200 sections of 129 rows, each with envelope 0, make 25800 warnings. Row numbers start again
    // at 0 in each section, as the expected text does.
    std::string text, warnings;
    for (int section = 0; section < 200; ++section) {
        text += "*program\n" + rows("1 0 1 0 0 0", 129);
        for (int row = 0; row < 129; ++row)
            warnings += "something wrong in def. file at prog:[" + std::to_string(row) + "%]envelope\n";
    }
    struct Case {
        const char* label;
        std::string tail;        // after the repeated sections
        std::string printed;     // after their warnings
        bool fatal;
    };
    const Case cases[] = {
        {"the reading ends normally; later messages follow the warnings", "*pcmfile 3 C\n", "later\n", false},
        // The refused row's other values are not read, so they warn of nothing.
        {"a fatal error after them", "*program 1 0 1 0 0 0 256 0 1 0 0 0\n",
         "something wrong in def. file at prog:[0%]envelope\nerror in rzk.cfg PCM number 256\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        discard_message_log();
        console.clear();
        auto config = std::make_unique<Configuration>();
        const std::string whole = text + c.tail;
        bool fatal = false;
        try {
            // The vector is a temporary, gone once the call returns, yet flush_message_log below
            // still needs the text for its second reading. So that reading cannot rest on the
            // caller's copy.
            read_configuration(*config, std::vector<std::uint8_t>(whole.begin(), whole.end()));
        } catch (const FatalExit&) {
            fatal = true;
        }
        EXPECT_EQ(fatal, c.fatal);
        // Shows that the log does not grow with the warnings. This has force in the normal case
        // only; after a fatal end the log has already been printed.
        EXPECT_LT(pending_messages().size(), warnings.size() / 10);
        if (!fatal) {
            EXPECT_EQ(console, "");
            EXPECT_EQ(config->pcm_files.name[3], "C");
            // Added after the reading, so it must come out behind even those warnings that were
            // not held.
            append_message("later\n");
            flush_message_log();
        }
        // The texts exceed a million characters. Comparing sizes first and then a plain bool keeps
        // a failure from printing both of them.
        EXPECT_EQ(console.size(), warnings.size() + c.printed.size());
        EXPECT_TRUE(console == warnings + c.printed);
    }
}

TEST_F(ConfigurationReading, DrumSetChoice)
{
    auto config = std::make_unique<Configuration>();
    const std::string text = "*drumset 2\n*drumsetno 1 17 33\n*drum 1 1 35 0 64\n*drum 2 1 35 0 64\n*drum 3 1 35 0 64\n";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    read_configuration(*config, bytes);
    // The lookup takes programs counted from 0, so 16 matches the listed 17 in entry 1 and gives
    // set 1. Program 5 is not listed and falls back to set 0.
    EXPECT_EQ(drum_set_for_program(*config, 16), 1);
    EXPECT_EQ(drum_set_for_program(*config, 0), 0);
    EXPECT_EQ(drum_set_for_program(*config, 5), 0);
    EXPECT_EQ(drum_set_for_program(*config, 32), 0);   // listed third, but only 2 sets are chosen from
    // The limit of 2 binds the choice, not the storage: the third *drum section is still kept as
    // set 2 and can be read by its index.
    EXPECT_EQ(drum_key_row(*config, 2, 0).pcm_number, 3);
}
}
