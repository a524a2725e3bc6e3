/*
 * Turns the argument list into a CommandLine. The long options have to be taken out first, because
 * parsing goes by position: the first argument is the input, and the second decides between an
 * output name, a list of songs and plain switches. Switches are applied from left to right, so a
 * later one overrides an earlier one, and a bad one ends the run.
 */
#include "driver/command_line.h"

#include "base/console.h"
#include "base/message_log.h"
#include "config/decimal_number.h"
#include "driver/batch.h"
#include "platform/platform.h"

namespace {
bool is_switch_prefix(char c)
{
    return c == '/' || c == '-';
}

bool is_switch(const std::string& arg)
{
    // An absolute path can begin with '/' just as a switch does, so it is ruled out here.
    return !arg.empty() && is_switch_prefix(arg[0]) && !is_absolute_path_argument(arg);
}

[[noreturn]] void refuse(const std::string& message)
{
    console_print(message);
    print_usage();
    fatal_exit();
}

void apply_switch(const std::string& arg, CommandLine& line)
{
    if (arg.empty())
        return;
    // A lone "/" or "-" gets the letter '\0', which matches no case and is refused as unknown.
    const char letter = arg.size() > 1 ? arg[1] : '\0';
    // Without text after the letter the number is empty and reads as 0, so "/e" sets the reverb to
    // 0.
    const char* number = arg.size() > 2 ? arg.c_str() + 2 : "";
    ConversionSettings& s = line.settings;
    switch (letter) {
    case 'e':
    case 'E':
        s.reverb = decimal_value(number);
        if (s.reverb > 255)
            refuse("Error! /E parameter is too big.\n");
        break;
    case 'c':
    case 'C': {
        s.chorus_level = decimal_value(number);
        // The first number stops at the comma by itself: "/c100,3" gives 100 and 3. Without a
        // comma the second value keeps its earlier setting.
        std::size_t comma = arg.find(',');
        if (comma != std::string::npos)
            s.chorus_second = decimal_value(arg.c_str() + comma + 1);
        if (s.chorus_level > 255)
            refuse("Error! /C first parameter is too big.\n");
        if (s.chorus_second > 12)
            refuse("Error! /C second parameter is too big.\n");
        break;
    }
    case 'v':
    case 'V':
        s.main_volume = decimal_value(number);
        break;
    case 'd':
    case 'D':
        s.drum_volume = decimal_value(number);
        break;
    case '/':
    case '-':
        line.config_name = number;
        break;
    default:
        if (is_switch_prefix(arg[0]))
            refuse(format_text("Error! unknown switch '%c'\n", letter));
        break;
    }
}
}

void print_usage()
{
    console_print("\nostrel filename[.mid or .std or .mff] [switches]\n");
    console_print("  [switches] /En    : Reverb (0<=n<=255)  default(/e90) \n");
    console_print("             /Cn1,n2: Chorus (0<=n1<=255,0<=n2<=12) default(/c110,4) \n");
    console_print("             /Vn    : Main volume (all part).  default(/v0)\n");
    console_print("             /Dn    : Main volume (drum part).  default(/d0)\n");
    console_print("             //XXXX : Configulation file.  default(//rzk.cfg) \n");
}

FirstArgument classify_first_argument(const std::string& arg)
{
    // Only the first argument is compared, and as a whole; further on, "-h" is an unknown switch.
    if (arg == "--help" || arg == "-h" || arg == "/?")
        return FirstArgument::help;
    if (arg == "--version")
        return FirstArgument::version;
    return FirstArgument::input;
}

void take_long_options(std::vector<std::string>& args, CommandLine& line)
{
    const std::string dir_option = "--output-dir";
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--keep-going") {
            line.keep_going = true;
        } else if (arg == dir_option || arg.compare(0, dir_option.size() + 1, dir_option + "=") == 0) {
            // The bare option takes the next argument as its directory whatever it looks like,
            // even "--keep-going", and ++i keeps that argument out of the rest. A bare option at
            // the end and "--output-dir=" both leave the name empty and are refused.
            if (arg == dir_option && i + 1 < args.size())
                line.output_dir = args[++i];
            else if (arg != dir_option)
                line.output_dir = arg.substr(dir_option.size() + 1);
            else
                line.output_dir.clear();
            if (line.output_dir.empty())
                refuse("Error! --output-dir needs a directory.\n");
        } else {
            rest.push_back(arg);
        }
    }
    args.swap(rest);
}

void parse_command_line(const std::vector<std::string>& args, CommandLine& line,
                        const std::function<bool(const std::string&)>& names_song)
{
    line.input = args[0];
    std::size_t first_switch = 1;
    // The second argument is a name when it is empty, lacks a switch prefix or is an absolute
    // path. An empty one still counts as an output name and sets has_output.
    if (args.size() > 1 && (args[1].empty() || !is_switch_prefix(args[1][0]) || is_absolute_path_argument(args[1]))) {
        // With a wildcard input the second argument stays an output name, even if it names an
        // existing song.
        if (!has_wildcard(args[0]) && !args[1].empty() && names_song(args[1])) {
            // Several songs, as a shell expands *.mid: the switches are the
            // arguments that begin like one, the rest are songs.
            line.songs = {args[0], args[1]};
            for (std::size_t i = 2; i < args.size(); ++i) {
                if (is_switch(args[i]))
                    apply_switch(args[i], line);
                else if (!args[i].empty())
                    line.songs.push_back(args[i]);
            }
            return;
        }
        line.output = args[1];
        line.has_output = true;
        first_switch = 2;
    }
    // Starts behind the output name if there was one, else at the second argument.
    for (std::size_t i = first_switch; i < args.size(); ++i)
        apply_switch(args[i], line);
}
