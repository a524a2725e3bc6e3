// An output written whole or not at all, that gives itself up unless it is
// committed. The bytes go into a new hidden file beside the target, created
// exclusively, which replaces the target only at commit; until then the
// target keeps what it had. An existing target keeps its permission bits; a
// symbolic link keeps pointing where it did, and the file it points to is
// the one replaced. A device or a FIFO is written directly and is never
// renamed or removed.
//
// Whatever ends the output's life before commit (a failed write, an early
// return, an exception unwinding past it) removes only what it made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PlatformFile;
struct OutputTarget;

class WholeOutput {
public:
    // Opens the output; is_open() is false when it cannot be made: a
    // directory, a read-only file, a FIFO without a reader, a directory that
    // cannot take the new file.
    explicit WholeOutput(const std::string& path);
    // The same for a target already examined, which is not looked at again.
    explicit WholeOutput(const OutputTarget& target);
    WholeOutput(WholeOutput&& other) noexcept;
    WholeOutput& operator=(WholeOutput&& other) noexcept;
    WholeOutput(const WholeOutput&) = delete;
    WholeOutput& operator=(const WholeOutput&) = delete;
    ~WholeOutput();

    bool is_open() const { return file_ != nullptr; }
    // False once any write has failed; the output then cannot be committed.
    bool write(const std::uint8_t* data, std::size_t size);
    // Puts the output in place. False when it could not be written out, and
    // then nothing it made is left. Either way the output is closed.
    bool commit();

private:
    void discard();
    PlatformFile* file_ = nullptr;
};

// How much of the target's name the hidden file's name repeats, so that it
// stays within the file name length of every file system.
constexpr std::size_t kHiddenNameKept = 200;
