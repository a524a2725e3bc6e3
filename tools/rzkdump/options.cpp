/*
 * Parses the command line and prints the help, both from the one table of options.
 * parse_command_line finds the row of each argument, collects rows and values in line.given, picks
 * the command from their joined roles and has check_combination refuse what does not fit. The
 * other sources then ask through has_option, option_value and given_roles. Roles say what an
 * option does and needs say which roles must be present, so the usage lines and the checks follow
 * from the rows.
 */
#include "options.h"

#include <cstdio>
#include <stdexcept>

#include "exports.h"

namespace {
// An option is one row: its name, value, roles, output and help.
const std::vector<OptionRow> kOptions = {
    {"--check", nullptr, nullptr, kChecks, 0, nullptr,
     "validates the header, the channel address table and the\n"
     "placement of the channels, every channel stream (terminator,\n"
     "command bytes, repeat sections, lengths), the PCM table and\n"
     "the title field. Each problem goes to standard error as\n"
     "\"FILE: problem\"; a sound file prints \"FILE: sound\" on\n"
     "standard output. Past 100 problems in one channel's stream,\n"
     "the rest are counted in one line.\n"},
    {"--midi", "OUT.mid", "an output file name", kWritesFile | kReadsConfig | kPlaysParts, 0, render_midi,
     "writes a format 1 MIDI file at 48 ticks per quarter note,\n"
     "one track per channel: ties joined, repeats unrolled, the\n"
     "velocity from the level (0 until a channel's first level\n"
     "command, as the driver plays it), a note open at the end of a\n"
     "channel sounding for the default length; tempo and time\n"
     "signatures in the first track, names as track names (the\n"
     "title names the first track), pan as controller 10,\n"
     "modulation as controller 1, detune as pitch bend (bend\n"
     "range 2 semitones). Drum channels play on MIDI channel 10\n"
     "at the key of their pitch group, the others on channels of\n"
     "their own with the note byte as key, all on program 0.\n"},
    {"--config", "CFG", "a configuration file name", 0, kReadsConfig, nullptr,
     "the configuration the song was converted with, found as\n"
     "ostrel finds its configuration: as given, then in the\n"
     "directories of PATH. Without --config, rzk.cfg is looked for\n"
     "in the same way and used when it is found; --config none\n"
     "reads none. A line on standard error names the file used\n"
     "(with --compare, the report's heading names it, or none).\n"
     "--compare and --svg with --song compare with it.\n"
     "--midi and --wav map the voices back as the configuration\n"
     "chose them: each melodic voice to the first program with its\n"
     "PCM number and envelope, its note bytes to keys by the\n"
     "program's octave shift, each drum voice to the drum key whose\n"
     "row gives its voice, pitch and note, with the program that\n"
     "chooses the drum set. Program changes are written; the\n"
     "channels of one part (a track of the song) that start on the\n"
     "same program share a MIDI channel. Without a configuration\n"
     "every melodic channel plays program 0 with the note byte as\n"
     "key.\n"},
    {"--wav", "OUT.wav", "an output file name", kWritesFile | kReadsConfig | kReadsSoundFont | kPlaysParts, 0,
     render_wav,
     "renders the MIDI file above to a 44.1 kHz 16-bit stereo\n"
     "WAV file with a General MIDI SoundFont, offline (no sound\n"
     "device is needed), each event at its time through the\n"
     "tempo map, until the last note has died away (at most 10\n"
     "seconds after the music). It renders twice, writing as it\n"
     "goes: once to measure, then at a gain that keeps the peak\n"
     "at -1 dBFS when it would be louder. A progress line goes\n"
     "to standard error when it is a terminal; at the end a line\n"
     "on standard output gives the file, its length, its peak\n"
     "and the gain. Music longer than 6 hours is refused before\n"
     "anything is rendered.\n"},
    {"--soundfont", "FILE.sf2", "a SoundFont file name", 0, kReadsSoundFont, nullptr,
     "the SoundFont for --wav (at most 1024 MB); without it,\n"
     "that of the Debian package fluid-soundfont-gm when it is\n"
     "installed.\n"},
    {"--gain", "DB", "a gain in decibels", 0, kReadsSoundFont, nullptr,
     "renders --wav at this gain (-60 to 60 dB) instead; the\n"
     "samples past full scale are clipped and counted.\n"},
    {"--parts", "LIST", "a list of channels", 0, kPlaysParts, nullptr,
     "plays only the channels LIST names in --midi and --wav:\n"
     "channel numbers as the listing shows them (3,5-7), track\n"
     "indexes (track:2) or part names (part:Bass), separated by\n"
     "commas. The other channels keep their tracks but play\n"
     "nothing. A name that matches no channel is an error that\n"
     "lists the names there are.\n"},
    {"--mute", "LIST", "a list of channels", 0, kPlaysParts, nullptr,
     "plays every channel but those LIST names (after --parts).\n"},
    {"--svg", "OUT.svg", "an output file name", kWritesFile | kDrawsRoll, 0, render_svg,
     "draws a piano roll: systems of 8 bars, one lane for the\n"
     "melodic channels of each part, labelled with its MIDI\n"
     "channels (as --midi gives them) and name, on a pitch axis\n"
     "of 3 pixels a semitone with the C of every octave named,\n"
     "so chords and melodies keep their shape; one lane for its\n"
     "drum channels, a row a drum (its name and PCM file);\n"
     "parts without notes named under the legend.\n"
     "All play every pass of the repeats. A playback that needs\n"
     "more than 20000000 items played in repeat sections, more\n"
     "than 1114112 notes, events and text bytes (no file that\n"
     "the converter writes needs that many), or more than\n"
     "1099511627776 ticks is refused, and nothing is written.\n"},
    {"--song", "SONG.mid", "a MIDI file name", kReadsConfig, kDrawsRoll, nullptr,
     "the song the .fm file was converted from, compared with\n"
     "it as --compare does (with --config, looked up the same\n"
     "way): the piano roll then shows the song's notes that the\n"
     "file drops as outlined ghosts where the song has them,\n"
     "moved starts as a line from the written start to the\n"
     "played one, keys folded by octaves as a cross at the\n"
     "written pitch, and the song's markers and cue points as\n"
     "labels on the time axis; the legend counts each. Of each\n"
     "kind, the first 1000 the comparison lists are drawn.\n"},
    {"--force", nullptr, nullptr, 0, kWritesFile, nullptr,
     "lets --midi, --svg and --wav replace an existing Standard\n"
     "MIDI File or .fm file, which they otherwise refuse to (as\n"
     "they refuse a file that cannot be read to tell).\n"},
    {"--compare", "SONG.mid FILE.fm", nullptr, kCompares | kReadsConfig, 0, nullptr,
     "compares a song with the .fm file converted from it and\n"
     "lists where the driver will play something else: notes\n"
     "missing, moved, longer or shorter, keys folded by octaves,\n"
     "events the conversion ignores, tempo, room, and (with a\n"
     "configuration, found as under --config) the\n"
     "configuration's gaps, and the notes the sustain pedal\n"
     "holds when the configuration applies it; each with the\n"
     "track, the song's MIDI channel and bar:beat:tick, times\n"
     "through the tempo map. Then what to change (the pedal,\n"
     "tempos the driver plays exactly, drums by a track's name,\n"
     "configuration rows, folded keys); a summary line closes\n"
     "it. --json prints the same as one JSON document.\n"
     "Exit status 0 when it ran, 1 on an error, 3 with --strict\n"
     "when notes or keys differ, the configuration has gaps or\n"
     "a difference is unexplained.\n"},
    // Described with --compare.
    {"--json", nullptr, nullptr, 0, kCompares, nullptr, ""},
    {"--strict", nullptr, nullptr, 0, kCompares, nullptr, ""},
    {"--help", nullptr, nullptr, kShowsHelp, 0, nullptr, "shows this text.\n"},
    {"--version", nullptr, nullptr, kShowsVersion, 0, nullptr, "shows the version.\n"},
};

// The commands, in the order of the usage lines: the role of the options
// that choose one, and the files it takes.
struct CommandForm {
    Command command;
    // Zero for the listing, which no option chooses; code that tests this role has to treat zero
    // as a case of its own.
    unsigned role;
    // Text for the usage line only; how many files are accepted is decided in check_combination.
    const char* files;
};
// Each Command needs a row here, because form_of throws for one that has none.
const CommandForm kCommands[] = {
    {Command::listing, 0, "FILE.fm"},
    {Command::check, kChecks, "FILE.fm..."},
    {Command::exports, kWritesFile, "FILE.fm"},
    {Command::compare, kCompares, "SONG.mid FILE.fm"},
};
// When options of several commands are given, the first of these decides.
const Command kPrecedence[] = {Command::compare, Command::check, Command::exports};

// Returns a reference into kCommands, so it stays valid for the whole run.
const CommandForm& form_of(Command command)
{
    for (const CommandForm& f : kCommands)
        if (f.command == command)
            return f;
    throw std::logic_error("a command without a form");
}

// Printed as it stands: usage_line is what wraps at kLineWidth, so line breaks here are made by
// hand.
const char kDescription[] =
    "Lists, checks and plays back the .fm files of the RZK format.\n"
    "\n"
    "With no option, lists the file on standard output: the header (magic,\n"
    "title, PCM entries, number of channels), then every channel with its\n"
    "address and size and its items one to a line: file offset, bytes, time in\n"
    "output ticks (48 to a quarter note), time as bar:beat (+ticks when off the\n"
    "beat) by the file's time signatures (4/4 until the first), and the item.\n"
    "Note names: note byte N is MIDI key N, and key 60 is C4. A length marked\n"
    "(default) is the channel's default length: 24 at the start of every\n"
    "channel, changed by default-length. Times inside a repeat section are\n"
    "those of its first pass; a repeat-end shows when all passes of its section\n"
    "are done (in the first pass of the sections around it), worked out without\n"
    "playing the passes. A note or rest byte directly followed by the\n"
    "terminator FF FF is the item that was open when its track ended: it has\n"
    "no length. Bytes that an earlier channel's listing showed are not listed\n"
    "again: one line \"~ N items in bytes listed above\" stands for them. Times\n"
    "past 1099511627776 ticks show as \"-\"; so do bar numbers when the time\n"
    "signatures would have to be played more often than a rendering may.\n";

// The size limit is written out in digits, while read_fm_input takes it from
// fm_layout::kLargestFileSize; a change of that constant has to be repeated here and in the option
// texts.
const char kClosing[] =
    "Outputs are written whole: into a new file beside the target, which\n"
    "replaces it only when complete, so a failed or interrupted run leaves an\n"
    "older file of that name as it was and removes only what it made; a device\n"
    "or FIFO is written directly and never removed. An output is never one of\n"
    "the inputs (the .fm file, the configuration, the SoundFont), nor another\n"
    "output. Every refusal comes before anything is written. Only ordinary\n"
    ".fm files of at most 1114112 bytes (the largest an .fm file can be) are\n"
    "read.\n"
    "\n"
    "Exit status: 0 done (or every file sound), 1 a file that cannot be read,\n"
    "listed or rendered, a check that found problems, an output that cannot be\n"
    "written or too little memory, 2 a usage error. Errors go to standard error.\n";

// The help's columns: options start at 2, their text at 17; usage lines
// are at most 79 characters.
constexpr std::size_t kOptionIndent = 2;
// Leaves room for an option of up to 14 characters after the indent: "--midi OUT.mid" ends at 16
// and gets one space, while "--soundfont FILE.sf2" ends at 22 and sends its text to the next line.
constexpr std::size_t kTextColumn = 17;
constexpr std::size_t kLineWidth = 79;

// The argument is null for options that stand alone, and adding a null pointer to a string would
// be undefined.
std::string shown(const OptionRow& row)
{
    return row.argument ? std::string(row.name) + " " + row.argument : std::string(row.name);
}

// Gathers everything the options that choose a command bring along. For kWritesFile, the rows
// --midi, --wav and --svg add kReadsConfig, kPlaysParts, kReadsSoundFont and kDrawsRoll; for
// kCompares the one addition is kReadsConfig. It makes a single pass, so roles of options that
// merely go with the command are not followed further.
unsigned roles_choosing(unsigned role)
{
    unsigned roles = role;
    for (const OptionRow& row : kOptions)
        if (row.roles & role)
            roles |= row.roles;
    return roles;
}

// Whether an option may be given to a command: it chooses the command, or
// what it needs comes with the options that do.
bool goes_with(const OptionRow& row, const CommandForm& form)
{
    // The listing takes no options, and its role of zero would match nothing useful below.
    if (form.role == 0)
        return false;
    // --song shows the second half: it does not write a file, but it needs kDrawsRoll, which --svg
    // brings to the exports. For --compare neither half holds, so --song is left out there. --help
    // and --version match no command, as they have no needs.
    return (row.roles & form.role) != 0 || (row.needs & roles_choosing(form.role)) != 0;
}

// "--midi, --wav or --svg": the options whose roles include `role`.
std::string options_with(unsigned role)
{
    std::vector<std::string> names;
    for (const OptionRow& row : kOptions)
        if (row.roles & role)
            names.push_back(row.name);
    std::string text;
    // The first name is tested before the last, so a single name gets no separator. With three
    // names the separators are none, a comma and " or ".
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// One command's usage: "rzkdump --check FILE.fm...", the options that
// choose a command with one option first, those of several in brackets.
std::string usage_line(const CommandForm& form, const std::string& lead)
{
    // True for --check and --compare. The exports have several options to choose from, so all of
    // theirs go in brackets, and the listing has none.
    const bool one_option = form.role != 0 && form.role != kWritesFile;
    std::vector<std::string> words = {"rzkdump"};
    // Takes the bare name and not shown(row): the argument of --compare is the same text as
    // form.files, which follows, and would appear twice.
    for (const OptionRow& row : kOptions)
        if (one_option && (row.roles & form.role))
            words.push_back(row.name);
    // With one choosing option, or none, the files come right after it and the brackets follow:
    // "--compare SONG.mid FILE.fm [--config CFG] [--json] [--strict]".
    if (one_option || form.role == 0)
        words.push_back(form.files);
    for (const OptionRow& row : kOptions)
        if (goes_with(row, form) && !(one_option && (row.roles & form.role)))
            words.push_back("[" + shown(row) + "]");
    // For the exports the file closes the line, after the brackets.
    if (!one_option && form.role != 0)
        words.push_back(form.files);
    // Lines up continued lines with the first word after the program name: both leads are 7 long,
    // so 7 + 7 + 1 gives column 15.
    const std::size_t indent = lead.size() + words[0].size() + 1;
    std::string text = lead + words[0];
    std::size_t width = text.size();
    for (std::size_t i = 1; i < words.size(); ++i) {
        // The 1 is the space before the word. At width 70 a word of 8 still fits, making 79, and
        // one of 9 starts a new line. A word is not split, so "[--gain DB]" stays in one piece.
        if (width + 1 + words[i].size() > kLineWidth) {
            text += "\n" + std::string(indent, ' ');
            width = indent;
        } else {
            text += " ";
            ++width;
        }
        text += words[i];
        width += words[i].size();
    }
    return text + "\n";
}

// "  --check        validates ...": the option, then its lines at the text
// column (on a line of their own when the option is too wide for it).
std::string option_help(const OptionRow& row)
{
    std::string text = std::string(kOptionIndent, ' ') + shown(row);
    // Pads up to the text column, or starts a new line there when the option leaves no space
    // before it: a text of 16 gets one blank, one of 17 already moves down.
    text += text.size() < kTextColumn ? std::string(kTextColumn - text.size(), ' ')
                                      : "\n" + std::string(kTextColumn, ' ');
    const std::string help = row.help;
    // Relies on every help text ending in a newline. Without one, find gives npos, adding 1 wraps
    // to 0, and the loop would start over from the beginning.
    for (std::size_t begin = 0; begin < help.size();) {
        const std::size_t end = help.find('\n', begin) + 1;
        // The first line continues the one that holds the option, so the indent is left out for
        // it.
        text += (begin > 0 ? std::string(kTextColumn, ' ') : std::string()) + help.substr(begin, end - begin);
        begin = end;
    }
    return text;
}

// Returns the exit status, so that callers can report and leave in one statement.
int usage_error(const std::string& message)
{
    std::fprintf(stderr, "rzkdump: %s\nTry 'rzkdump --help'.\n", message.c_str());
    return kUsage;
}

// The row `arg` names (as "--name", or "--name=value" for an option with a
// value), or nullptr.
const OptionRow* row_named(const std::string& arg)
{
    for (const OptionRow& row : kOptions) {
        const std::string name = row.name;
        // The "=" is part of the prefix, so "--wavy=1" does not match --wav. An option without a
        // value kind matches by its bare name alone, which makes "--check=x" an unknown option.
        // --compare is one of these: its argument is for the help, and its two files are read as
        // plain file names.
        if (arg == name || (row.value_kind && arg.rfind(name + "=", 0) == 0))
            return &row;
    }
    return nullptr;
}

// For names written in the code, not typed by the user: a misspelled one throws instead of looking
// like an option that was not given.
const OptionRow& table_row(const char* name)
{
    for (const OptionRow& row : kOptions)
        if (std::string(row.name) == name)
            return row;
    throw std::logic_error(std::string("no option ") + name + " in the table");
}

Command chosen_command(unsigned roles)
{
    for (Command command : kPrecedence)
        if (roles & form_of(command).role)
            return command;
    return Command::listing;
}

// -1 when every option given goes with the command, else the exit status.
int check_combination(const CommandLine& line)
{
    const CommandForm& form = form_of(line.command);
    const unsigned roles = given_roles(line);
    for (const GivenOption& g : line.given) {
        const OptionRow& row = *g.row;
        if (row.roles & (kShowsHelp | kShowsVersion))
            continue;
        // True for an option that would choose a command by itself, but not the one that was
        // chosen.
        const bool chooses_other = (row.roles & (kChecks | kCompares | kWritesFile)) != 0 && !(row.roles & form.role);
        // One of the needed roles is enough, from any option given. --config with a plain --svg
        // fails, as nothing brings kReadsConfig; adding --song brings it and the pair is accepted.
        const bool needs_met = row.needs == 0 || (row.needs & roles) != 0;
        if (!chooses_other && needs_met)
            continue;
        // Both kinds of misfit get the wording that parse_command_line uses for an option it does
        // not know.
        if (line.command == Command::compare)
            return usage_error("unknown option '" + std::string(row.name) + "' with --compare");
        // With --compare dealt with above, what gets here is --check beside an option that writes
        // a file, so masking with kWritesFile names the whole group: "--check cannot be combined
        // with --midi, --wav or --svg".
        if (chooses_other)
            return usage_error(options_with(form.role) + " cannot be combined with " +
                               options_with(row.roles & kWritesFile));
        // Names each option that would have met the need; for --config that is "--midi, --wav,
        // --song or --compare".
        return usage_error(std::string(row.name) + " goes with " + options_with(row.needs));
    }
    if (line.command == Command::compare)
        return line.files.size() == 2 ? -1 : usage_error("--compare takes a MIDI file and an .fm file");
    // From here on the list has at least one file, which run and run_exports count on when they
    // take files.front().
    if (line.files.empty())
        return usage_error("no input file");
    // A second file would otherwise be ignored without a word, since the listing and the exports
    // use just the first.
    if (line.command != Command::check && line.files.size() > 1)
        return usage_error("one input file only (except with --check)");
    return -1;
}
}

const std::vector<OptionRow>& option_table()
{
    return kOptions;
}

bool has_option(const CommandLine& line, const char* name)
{
    // Rows are compared by address, which works because each entry in line.given points into the
    // same table.
    const OptionRow* row = &table_row(name);
    for (const GivenOption& g : line.given)
        if (g.row == row)
            return true;
    return false;
}

std::string option_value(const CommandLine& line, const char* name)
{
    const OptionRow* row = &table_row(name);
    std::string value;
    // Runs through to the end, so the last of several equal options wins: "--gain 3 --gain 6"
    // gives "6".
    for (const GivenOption& g : line.given)
        if (g.row == row)
            value = g.value;
    // Empty means not given, or an option without a value; parse_command_line refuses an empty
    // value for those that take one.
    return value;
}

unsigned given_roles(const CommandLine& line)
{
    // Joins what the options do and leaves out what they need, so an option cannot meet its need
    // by merely stating it.
    unsigned roles = 0;
    for (const GivenOption& g : line.given)
        roles |= g.row->roles;
    return roles;
}

std::string help_text()
{
    std::string text;
    // The text is empty for the first form alone, so "Usage: " appears once and the others get
    // blanks of the same width.
    for (const CommandForm& form : kCommands)
        text += usage_line(form, text.empty() ? "Usage: " : "       ");
    // Written by hand, because goes_with ties these two options to no command.
    text += "       rzkdump --help | --version\n\n";
    text += kDescription;
    text += "\n";
    // Rows with an empty help, --json and --strict, still show in the usage line but get no entry
    // here.
    for (const OptionRow& row : kOptions)
        if (*row.help)
            text += option_help(row);
    text += "\n";
    text += kClosing;
    return text;
}

int parse_command_line(int argc, char** argv, CommandLine& line)
{
    bool options_done = false;
    bool comparing = false;
    // Looks ahead over all arguments, so that an unknown option gets the same message whether it
    // stands before or after --compare. This affects the wording only; the command is chosen from
    // the parsed rows.
    for (int i = 1; i < argc; ++i)
        comparing = comparing || std::string(argv[i]) == "--compare";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" and an empty argument count as file names, as does everything after "--",
        // which makes names that begin with a dash possible.
        if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
            line.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        const OptionRow* row = row_named(arg == "-h" ? "--help" : arg);
        if (!row)
            return usage_error("unknown option '" + arg + "'" + (comparing ? " with --compare" : ""));
        // Acts at once, so later arguments are not examined, while a mistake before --help is
        // still reported as an error.
        if (row->roles & kShowsHelp) {
            std::fputs(help_text().c_str(), stdout);
            return kOk;
        }
        if (row->roles & kShowsVersion) {
            std::printf("rzkdump %s\n", RZKDUMP_VERSION);
            return kOk;
        }
        std::string value;
        if (row->value_kind) {
            // Cuts at the first "=", so a value may hold more of them: "--wav=a=b.wav" gives
            // "a=b.wav". Without one, the next argument is taken even if it starts with a dash,
            // which "--gain -6" needs.
            const std::string::size_type eq = arg.find('=');
            if (eq != std::string::npos)
                value = arg.substr(eq + 1);
            else if (i + 1 < argc)
                value = argv[++i];
            // Catches both "--midi=" and an option that ends the command line without its value.
            if (value.empty())
                return usage_error(std::string(row->name) + " needs " + row->value_kind);
        }
        line.given.push_back({row, value});
    }
    // Has to wait until all arguments are read, as any of them can change the command, and has to
    // come before the check, which reads line.command.
    line.command = chosen_command(given_roles(line));
    return check_combination(line);
}
