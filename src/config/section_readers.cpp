#include "config/section_readers.h"

#include "base/console.h"
#include "base/small_integers.h"
#include "config/decimal_number.h"

namespace {
bool is_end(const std::string& token)
{
    return token[0] == '*';
}

std::int16_t number_of(const std::string& token)
{
    return decimal_value(token.c_str());
}

std::int16_t next_number(ConfigText& text)
{
    return number_of(next_token(text));
}

// A PCM number indexes the 256 PCM file names and used-flags: anything else
// is refused as soon as it is read (a reading that goes on after the refusal
// gets PCM number 0).
std::int16_t checked_pcm_number(ConfigText& text, std::int16_t number)
{
    if (number < 0 || number >= kPcmNumbers) {
        config_error(text, format_text("error in rzk.cfg PCM number %d\n", number));
        return 0;
    }
    return number;
}

void warn_envelope(ConfigText& text, const char* table, int row, std::int16_t envelope)
{
    if (envelope >= 1 && envelope <= 4)
        return;
    // The text keeps its literal "%]" after the number.
    config_warning(text, "something wrong in def. file at " + std::string(table) + format_text(":[%d", row)
                             + "%]envelope\n");
}
}

void read_pcmfile_section(ConfigText& text, Configuration& config)
{
    for (;;) {
        std::string token = next_token(text);
        if (is_end(token))
            return;
        if (token[0] == '\\')
            continue;
        std::int16_t number = checked_pcm_number(text, number_of(token));
        config.pcm_files.name[static_cast<std::size_t>(number)] = next_token(text);
    }
}

void read_program_section(ConfigText& text, Configuration& config)
{
    for (int row = 0;; ++row) {
        std::string first = next_token(text);
        if (is_end(first))
            return;
        // Rows past the table are read to keep the section aligned, and ignored.
        bool stored = row < kProgramRows;
        ProgramRow ignored;
        ProgramRow& r = stored ? config.programs.rows[static_cast<std::size_t>(row)] : ignored;
        if (stored)
            config.programs.listed[static_cast<std::size_t>(row)] = true;
        r.pcm_number = stored ? checked_pcm_number(text, number_of(first)) : number_of(first);
        r.envelope = next_number(text);
        if (stored)
            warn_envelope(text, "prog", row, r.envelope);
        r.octave = next_number(text);
        r.level_offset = next_number(text);
        r.extra_voice_value = next_number(text);
        r.extra_voice_parameter = next_number(text);
    }
}

void read_drumset_section(ConfigText& text, Configuration& config)
{
    std::string token = next_token(text);
    if (token[0] < '0' || token[0] > '9') {
        config_error(text, "error in rzk.cfg '*drumset'\n");
        return;
    }
    config.drums.count = static_cast<std::int16_t>(token[0] - '0');
}

void read_drumsetno_section(ConfigText& text, Configuration& config)
{
    for (std::size_t entry = 0;; ++entry) {
        std::string token = next_token(text);
        if (is_end(token))
            return;
        if (entry < config.drums.program.size())
            config.drums.program[entry] = low16_signed(number_of(token) - 1);
    }
}

void read_drum_section(ConfigText& text, Configuration& config, SectionState& state)
{
    int set = state.next_drum_set;
    for (int key = 0;; ++key) {
        std::string first = next_token(text);
        if (is_end(first)) {
            ++state.next_drum_set;
            return;
        }
        bool stored = set < kDrumSets && key < kDrumKeyRows;
        DrumKeyRow ignored;
        DrumKeyRow& r = stored ? config.drums.sets[static_cast<std::size_t>(set)].keys[static_cast<std::size_t>(key)] : ignored;
        if (stored)
            config.drums.sets[static_cast<std::size_t>(set)].listed[static_cast<std::size_t>(key)] = true;
        r.pcm_number = stored ? checked_pcm_number(text, number_of(first)) : number_of(first);
        r.envelope = next_number(text);
        if (stored)
            warn_envelope(text, "drum", key, r.envelope);
        r.note = next_number(text);
        r.level_offset = next_number(text);
        r.pan = next_number(text);
    }
}

void read_sustain_section(ConfigText& text, Configuration& config)
{
    // One number, read as every number of the file is: a token that is not a
    // number, or a '*' in place of the value, reads as 0. Any other number
    // applies the pedal, however large (it is not reduced to 16 bits first).
    // What follows the value up to the next '*' is left to the top level, as
    // after "drumset".
    config.sustain = decimal_is_nonzero(next_token(text).c_str());
}
