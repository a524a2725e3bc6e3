// Everything that differs between operating systems: files, the directory
// listing behind a wildcard batch, the PATH variable and the console.
// No other part of the program knows which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <vector>

// Which file a name stands for: device and inode, or volume and file index.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
};
inline bool operator==(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.index == b.index;
}

// Reads a whole ordinary file of at most `max_size` bytes into memory. The
// file is opened without waiting (a FIFO or a device never blocks the
// program) and examined before anything is read from it.
enum class ReadStatus { ok, cannot_open, not_ordinary, too_large, read_error };
ReadStatus read_ordinary_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t max_size);
// The same, of any size: false unless the whole file was read.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes);

// An ordinary file opened for reading at any offset, so that an input is
// read only where the converter looks (long events it passes over are never
// read) and never needs to be held whole in memory. Anything but an ordinary
// file is refused without waiting for it.
struct InputFile;
std::shared_ptr<const InputFile> open_input_file(const std::string& path);   // nullptr on failure
std::int64_t input_file_size(const InputFile& file);
// The name the file was opened by, for messages.
const std::string& input_file_path(const InputFile& file);
FileIdentity input_file_identity(const InputFile& file);
// Reads up to `size` bytes at `offset`; the count read, which is short only
// at the end of the file or on a read error.
std::size_t read_input_at(const InputFile& file, std::int64_t offset, std::uint8_t* buffer, std::size_t size);
// Reads the bytes at `offset`, at most `size` of them, that the file had
// when it was opened; `got` is their count. False when the file gives fewer
// than it had: a read that failed, or a file cut short since, which is never
// the end of its data.
inline bool read_input_part(const InputFile& file, std::int64_t offset, std::uint8_t* buffer, std::size_t size,
                            std::size_t& got)
{
    const std::int64_t left = input_file_size(file) - offset;
    const std::size_t wanted =
        left <= 0 ? 0 : left < static_cast<std::int64_t>(size) ? static_cast<std::size_t>(left) : size;
    got = read_input_at(file, offset, buffer, wanted);
    return got == wanted;
}

// Interrupts (every signal that would end the program, such as SIGINT,
// SIGTERM, SIGHUP, SIGQUIT or SIGUSR1, or a console break) remove every
// unfinished output (whole_output.h), then end the program as the signal
// would. A closed pipe or an exceeded file size limit does not kill the
// program: the write fails and is reported like any other.
void install_interrupt_cleanup();
// True when the write that just failed went to a pipe whose reader has
// gone (the reader of a listing stopped early), not to a full or broken
// device.
bool write_failed_on_closed_pipe();

// What the program may do with an existing file, without opening it.
struct FileFacts {
    bool exists = false;
    bool ordinary = false;
    bool readable = false;   // ordinary and with read permission
    bool writable = false;   // with write permission
    FileIdentity identity;   // of an existing file
};
FileFacts file_facts(const std::string& path);

// An output's target examined once, before anything is made: the file its
// name finally stands for (symbolic links followed; a link that points
// nowhere gives the name it points to) and what the program may do with it.
struct OutputTarget {
    std::string path;          // links followed
    FileFacts facts;           // of that file
    bool directory = false;
    bool reachable = true;     // false when the name cannot be looked up (a directory that cannot be searched)
    // A symbolic link that is not followed: one in a sticky directory that
    // everyone may write, owned neither by the caller nor by the directory's
    // owner (then `reachable` is false too).
    bool refused_link = false;
    // The permission bits an existing file keeps when it is replaced: read,
    // write and execute (set-user-ID, set-group-ID and sticky bits never).
    std::uint32_t mode = 0;
};
OutputTarget examine_output_target(const std::string& name);

bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);
// True when both names refer to one existing file (same device and inode,
// or volume and file index).
bool same_file(const std::string& a, const std::string& b);
// True when writing to either name would write the same file: the files
// their links lead to are one, or, where neither exists yet, the same name
// in one directory (whatever it is called: "y.out", "./y.out", a link).
bool same_output_target(const std::string& a, const std::string& b);

// Index at which the last path component of a name begins (just after the
// last directory separator or drive colon); 0 when the name has no directory.
std::size_t file_name_start(const std::string& path);
// True when an argument that begins like a switch is a path name instead:
// on POSIX systems a name such as /tmp/song.fm, with one '/' at its start
// and another further on (no switch holds a second '/', and the
// configuration switch begins with two).
bool is_absolute_path_argument(const std::string& arg);
// The bare names of the ordinary files in a directory ("" is the current
// directory), in no particular order.
std::vector<std::string> list_regular_files(const std::string& directory);
// The PATH variable (false when it is not set) and the character that
// separates its entries.
bool path_variable(std::string& value);
char path_list_separator();
// Joins a directory of PATH (or "" for the current one) and a bare file name.
std::string join_path(const std::string& directory, const std::string& name);
// Where the system's packages put a General MIDI SoundFont (whether or not
// one is there); empty on a system without such a place.
std::string system_soundfont_path();
// True when standard error is a terminal, where a progress line is shown.
bool standard_error_is_terminal();
// Libraries that run work in OpenMP threads (one a core, each reserving its
// stack) stop the whole program when a thread cannot be made under a tight
// memory limit. After this call, work started on the calling thread stays on
// it; nothing happens when no OpenMP runtime is loaded.
void keep_openmp_on_one_thread();

// How many unfinished outputs the interrupt clean-up keeps track of at once.
constexpr int kUnfinishedOutputsTracked = 128;

// A worker thread, waited for when its handle is destroyed.
struct WorkerThread;
struct JoinWorkerThread {
    void operator()(WorkerThread* thread) const;
};
using WorkerHandle = std::unique_ptr<WorkerThread, JoinWorkerThread>;
// Starts a thread that interrupts never reach (nor the threads it starts in
// turn): the clean-up of unfinished outputs runs on the program's first
// thread, whichever thread made them. Its stack is enough for a conversion
// many times over, and small: a batch starts one thread a core. Null when no
// thread can be had.
WorkerHandle start_worker_thread(std::function<void()> work);
// A shared library loaded while the program runs, by its file name as the
// system's loader finds it, and never unloaded: nullptr when it cannot be
// loaded, and then `error` says why.
void* load_shared_library(const std::string& name, std::string& error);
// The address of a function of a loaded library (or of a library it
// loaded), or nullptr.
void* shared_library_function(void* library, const char* name);

// The processors this program may run on (its affinity where the system
// tells it), at least 1.
unsigned usable_processors();
