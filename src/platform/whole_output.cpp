/*
 * Holds one platform output file through a pointer that is null when nothing is open. Commit and
 * discard both empty the pointer before they hand the file on, so it is finished once and the
 * destructor then has nothing to do.
 */
#include "platform/whole_output.h"

#include <utility>

#include "platform/platform_output.h"

WholeOutput::WholeOutput(const std::string& path) : file_(create_output_file(examine_output_target(path))) {}

WholeOutput::WholeOutput(const OutputTarget& target) : file_(create_output_file(target)) {}

WholeOutput::WholeOutput(WholeOutput&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

WholeOutput& WholeOutput::operator=(WholeOutput&& other) noexcept
{
    if (this != &other) {
        // The output held so far is given up uncommitted before the other is taken over.
        discard();
        file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
}

WholeOutput::~WholeOutput()
{
    discard();
}

bool WholeOutput::write(const std::uint8_t* data, std::size_t size)
{
    return file_ && write_output_bytes(file_, data, size);
}

bool WholeOutput::commit()
{
    return file_ && commit_output_file(std::exchange(file_, nullptr));
}

void WholeOutput::discard()
{
    if (file_)
        discard_output_file(std::exchange(file_, nullptr));
}
