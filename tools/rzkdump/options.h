// rzkdump's command line: one table of its options and exports, from which
// the parser, the usage errors and the help text are made.
#pragma once

#include <string>
#include <vector>

#include "rzk/fm_image.h"
#include "rzk/roll_marks.h"
#include "rzk/voice_map.h"

constexpr int kOk = 0;
constexpr int kBadFile = 1;
constexpr int kUsage = 2;

// What a command line does; its options choose it.
enum class Command { listing, check, exports, compare };

// What an option is and reads. An option with `needs` goes only with a
// command line that has an option whose roles include it.
enum Role : unsigned {
    kChecks = 1u << 0,            // the check
    kCompares = 1u << 1,          // the comparison
    kWritesFile = 1u << 2,        // an export: the .fm file rendered into a file of its own
    kReadsConfig = 1u << 3,       // reads the configuration the song was converted with
    kReadsSoundFont = 1u << 4,    // renders with a SoundFont
    kShowsHelp = 1u << 5,
    kShowsVersion = 1u << 6,
    kPlaysParts = 1u << 7,        // plays the channels --parts and --mute choose
    kDrawsRoll = 1u << 8,         // the piano roll, which a song's comparison can mark
};

struct CommandLine;
struct WavJob;

// What an export renders with.
struct ExportInputs {
    const CommandLine& line;
    const VoiceMap& voices;        // empty without a configuration
    const std::string& soundfont;  // empty unless the export reads one
    const std::vector<bool>& silenced;   // the channels --parts and --mute leave out
    WavJob& wav;                   // the sound, rendered as it is written
    const RollMarks* marks;        // the song's comparison for the piano roll; nullptr without --song
};
// The bytes of an export's output; throws FmError for a file it cannot render.
using ExportRenderer = std::string (*)(const FmBytes& file, const ExportInputs& inputs);

struct OptionRow {
    const char* name;        // "--midi"
    const char* argument;    // its value as the help shows it ("OUT.mid"); nullptr for a switch
    const char* value_kind;  // what the value is, for the usage error ("an output file name")
    unsigned roles;          // Role bits: what it is and which inputs it reads
    unsigned needs;          // the Role it goes with; 0 for any command line
    ExportRenderer output;   // an export's output; nullptr for the other options
    const char* help;        // its lines of --help, one '\n' after each, without the indent
};

// Every option, in the order the help describes them.
const std::vector<OptionRow>& option_table();

struct GivenOption {
    const OptionRow* row;
    std::string value;   // empty for a switch
};

struct CommandLine {
    Command command = Command::listing;
    std::vector<GivenOption> given;   // in the order given
    std::vector<std::string> files;   // the arguments that are no options
};

// Whether the option `name` (a name of the table) was given.
bool has_option(const CommandLine& line, const char* name);
// Its value as last given; empty when it was not.
std::string option_value(const CommandLine& line, const char* name);
// The roles of every option given.
unsigned given_roles(const CommandLine& line);

// Fills `line` from the arguments. -1 when there is a command to run;
// otherwise the exit status, after the help, the version or a usage error
// was printed.
int parse_command_line(int argc, char** argv, CommandLine& line);

std::string help_text();
