/*
 * Runs the converter once in a temporary directory and records what the run changed there.
 * Snapshots taken after the inputs are written and after the run are compared, with the .fm output
 * set apart first. Two small helpers pass .fm images on to the shared checker and header reader.
 */
#include "malformed/malformed_support.h"

#include <map>

#include "rzk/fm_check.h"
#include "rzk/fm_image.h"

namespace {

using Snapshot = std::map<std::string, Bytes>;

// Empty when both snapshots hold the same names with the same bytes; the second pass is needed to
// find removed files.
std::string describe_change(const Snapshot& before, const Snapshot& after)
{
    std::string change;
    for (const auto& [name, bytes] : after) {
        auto old = before.find(name);
        if (old == before.end())
            change += "new file " + name + "; ";
        else if (old->second != bytes)
            change += "changed " + name + "; ";
    }
    for (const auto& entry : before)
        if (after.count(entry.first) == 0)
            change += "removed " + entry.first + "; ";
    return change;
}

}  // namespace

ConverterRun convert_in_fresh_directory(const Bytes& smf, const std::string& config_text)
{
    TempDir dir;
    // An empty text selects the example configuration, so it cannot ask for an empty rzk.cfg.
    if (config_text.empty())
        dir.write("rzk.cfg", read_file_bytes(source_path("examples/rzk.cfg")));
    else
        dir.write_text("rzk.cfg", config_text);
    dir.write("in.mid", smf);
    const Snapshot before = snapshot(dir);

    ConverterRun run;
    run.result = run_ostrel(dir, {"in.mid"});
    Snapshot after = snapshot(dir);
    auto output = after.find("in.fm");
    if (output != after.end()) {
        run.output_file_left = true;
        run.output = output->second;
        // Left in, the expected output would count as a new file.
        after.erase(output);
    }
    run.directory_change = describe_change(before, after);
    run.directory_unchanged = run.directory_change.empty();
    return run;
}

std::vector<std::string> fm_problems(const Bytes& fm)
{
    return check_fm(fm);
}

int fm_channel_count(const Bytes& fm)
{
    return static_cast<int>(read_fm_header(fm).channel_starts.size());
}
