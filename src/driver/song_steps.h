// The steps of one song: its input opened, its output made (after the checks
// that keep every file safe), converted, written and put in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/tables.h"
#include "driver/songs.h"
#include "engine/conversion.h"
#include "platform/platform.h"
#include "platform/whole_output.h"

// Which file an output's target is, to tell whether two songs write one
// file: its last name (ASCII letters folded, for the file systems that fold
// them) and, for a file that exists, its identity.
struct TargetName {
    std::string folded_name;
    bool exists = false;
    FileIdentity identity;
};
TargetName target_name_of(const OutputTarget& target);
// True when the two may be one file.
bool may_be_one_file(const TargetName& a, const TargetName& b);

struct OpenInput {
    std::string path;
    std::shared_ptr<const InputFile> file;
};

// Opens the song's input by the single-file rules (as typed when it has a
// '.', else with the extensions tried in turn) or, for a match, as listed.
// `file` is null when nothing opens; nothing is printed.
OpenInput try_open_input(const Song& song);
// The same; when nothing opens, prints the song's open error and ends the run.
OpenInput open_input(const Song& song);

// The output of the song being converted, not yet in place: until it is
// committed, an older file of the output's name keeps what it had.
struct SongOutput {
    WholeOutput file;
    std::string name;
    TargetName target;
};

// Makes the output of the song whose input is the file `input` (the target
// examined already, or examined here). Neither the input nor the
// configuration is ever overwritten, nor is any other Standard MIDI File, nor
// a file that cannot be read to tell, nor a file behind another user's link
// in a shared directory; each is refused with its message, which ends the
// run.
SongOutput create_output(const FileIdentity& input, const Song& song, const OutputTarget& target);
SongOutput create_output(const FileIdentity& input, const Song& song);

// Converts the open input; the conversion prints its own lines.
std::vector<std::uint8_t> convert_input(OpenInput& in, const Configuration& config,
                                        const ConversionSettings& settings, ChannelStreamTable& buffers);

// Writes the image and puts the output in place, then prints the blank line
// that ends a song's text; a write that fails ends the run.
void finish_output(SongOutput& output, const std::vector<std::uint8_t>& image);

// What became of a song converted in full on this thread.
struct SongResult {
    bool converted = false;
    TargetName target;   // what its output put in place
};

// Every step of the song, printing as it goes (its "> %s" line excepted). A
// failure has printed its messages and left every file as it was; the lent
// buffers are then made afresh.
SongResult convert_song(const Song& song, const Configuration& config, const ConversionSettings& settings,
                        ChannelStreamTable& buffers);
