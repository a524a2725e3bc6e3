/*
 * Checks .fm files one after another, or lists a single one. A check goes on after a bad file and
 * keeps the failure in its status, whereas a listing is cut off by throwing ListingCut once
 * standard output fails, so its caller has to catch that.
 */
#include "fm_commands.h"

#include <cstdio>

#include "inputs.h"
#include "options.h"
#include "platform/platform.h"
#include "rzk/fm_check.h"
#include "rzk/listing.h"

int run_check(const std::vector<std::string>& files)
{
    int status = kOk;
    for (const std::string& path : files) {
        FmBytes bytes;
        if (!read_fm_input(path, bytes)) {
            status = kBadFile;
            continue;
        }
        std::vector<std::string> problems = check_fm(bytes);
        for (const std::string& p : problems)
            std::fprintf(stderr, "%s: %s\n", path.c_str(), p.c_str());
        if (problems.empty())
            std::printf("%s: sound\n", path.c_str());
        else
            status = kBadFile;
    }
    return status;
}

int run_listing(const std::string& path)
{
    FmBytes bytes;
    if (!read_fm_input(path, bytes))
        return kBadFile;
    // Each piece of text is written as it comes, so a closed pipe ends a long listing early.
    std::vector<std::string> errors = list_fm(bytes, path, [](const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            throw ListingCut{write_failed_on_closed_pipe()};
    });
    // A listing that fits in the buffer can fail here for the first time.
    if (std::fflush(stdout) != 0)
        throw ListingCut{write_failed_on_closed_pipe()};
    for (const std::string& e : errors)
        report(path, e);
    return errors.empty() ? kOk : kBadFile;
}
