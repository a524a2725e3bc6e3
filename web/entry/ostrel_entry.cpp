// The page's way into the converter: ostrel's own run on files of the
// module's in-memory file system, which the page's worker fills and reads
// back. The console goes to a file, byte for byte.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "driver/run.h"
#include "platform/whole_output.h"

namespace {
// The console of one conversion is kept up to this size: a broken song can
// make the converter print a line for every byte it holds.
constexpr std::size_t kConsoleKept = 4u << 20;

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    WholeOutput output(path);
    return output.is_open() && output.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) &&
           output.commit();
}
}

extern "C" {
// ostrel with the arguments given one to a line; its exit status. What it
// printed goes to the file CONSOLE, and, when there was more than is kept,
// the count of the bytes left out to CONSOLE.dropped.
EMSCRIPTEN_KEEPALIVE int web_ostrel(const char* arguments, const char* console_path)
{
    std::vector<std::string> args = split_lines(arguments);
    args.insert(args.begin(), "ostrel");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string kept;
    std::uint64_t dropped = 0;
    set_console_sink([&kept, &dropped](std::string_view text) {
        const std::size_t room = kConsoleKept - kept.size();
        kept.append(text.substr(0, room));
        if (text.size() > room)
            dropped += text.size() - room;
    });
    const int status = run_ostrel(static_cast<int>(args.size()), argv.data());
    set_console_sink(nullptr);
    write_file(console_path, kept);
    if (dropped > 0)
        write_file(std::string(console_path) + ".dropped", std::to_string(dropped));
    return status;
}
}
