#include "platform/platform.h"
#include "platform/platform_output.h"
#include "platform/whole_output.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <new>
#include <system_error>
#include <thread>

// The C runtime of mingw-w64 can be built to expand wildcards in the command
// line before main runs; the converter does its own batch search, so the
// pattern must reach it unexpanded, as it does from cmd.exe.
#if defined(__MINGW32__)
extern "C" {
int _dowildcard = 0;
}
#endif

struct PlatformFile {
    HANDLE handle;
    std::vector<std::uint8_t> pending;
    bool failed;
    bool direct;            // a device, written where it is
    std::string made;       // the hidden file that replaces the target
    std::string target;
    int slot;               // its entry in the table of unfinished outputs
};

namespace {
constexpr std::size_t io_chunk = 65536;

// A handle that only asks about a file: no read or write access is needed,
// and directories open too, so that their attributes can be seen.
HANDLE open_for_query(const std::string& path)
{
    return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Ordinary files live on a disk and are not directories; consoles, pipes and
// device names such as NUL or COM1 are none of them.
bool query_regular_file(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    HANDLE handle = open_for_query(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                   !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(handle);
    return regular;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool write_all(HANDLE handle, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        DWORD part = size > io_chunk ? static_cast<DWORD>(io_chunk) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle, data, part, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool flush_pending(PlatformFile* file)
{
    if (!file->pending.empty() && !file->failed)
        file->failed = !write_all(file->handle, file->pending.data(), file->pending.size());
    file->pending.clear();
    return !file->failed;
}

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// Standard output and standard error carry exactly the bytes of the Linux
// build: no "\r" before each "\n". Set before main runs, so that every
// writer in the program sees it.
struct BinaryConsole {
    BinaryConsole()
    {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
};
const BinaryConsole binary_console;

// Outputs not yet complete, for the console break handler, which runs on a
// thread of its own: an entry is taken by one thread (1), filled, then
// marked for the handler (2).
constexpr int kPendingSlots = kUnfinishedOutputsTracked;
struct PendingOutput {
    volatile LONG active;
    char path[MAX_PATH + 1];
};
PendingOutput g_pending[kPendingSlots];

// The handler runs on a thread of its own while the program's threads go on
// making outputs: once it has begun they make no new one, and it waits for
// those being made to be entered.
std::atomic<bool> g_ending{false};
std::atomic<int> g_being_made{0};

BOOL WINAPI remove_pending_outputs(DWORD)
{
    g_ending.store(true);
    while (g_being_made.load() != 0) {
    }
    for (PendingOutput& p : g_pending)
        if (p.active == 2)
            DeleteFileA(p.path);
    return FALSE;   // the default handler then ends the program
}

int enter_pending(const std::string& path)
{
    if (path.size() > MAX_PATH)
        return -1;
    for (int i = 0; i < kPendingSlots; ++i) {
        if (InterlockedCompareExchange(&g_pending[i].active, 1, 0) == 0) {
            path.copy(g_pending[i].path, path.size());
            g_pending[i].path[path.size()] = '\0';
            InterlockedExchange(&g_pending[i].active, 2);
            return i;
        }
    }
    return -1;
}

void forget(PlatformFile* file, bool remove_made)
{
    if (!file->direct && remove_made)
        DeleteFileA(file->made.c_str());
    if (file->slot >= 0)
        InterlockedExchange(&g_pending[file->slot].active, 0);
    delete file;
}
}

ReadStatus read_ordinary_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t max_size)
{
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ReadStatus::cannot_open;
    ReadStatus status = ReadStatus::ok;
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size))
        status = ReadStatus::not_ordinary;
    else if (static_cast<std::uint64_t>(size.QuadPart) > max_size)
        status = ReadStatus::too_large;
    bytes.clear();
    std::uint8_t chunk[65536];
    while (status == ReadStatus::ok) {
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr))
            status = ReadStatus::read_error;
        else if (got == 0)
            break;
        else if (bytes.size() + got > max_size)
            status = ReadStatus::too_large;   // it grew while being read
        else
            bytes.insert(bytes.end(), chunk, chunk + got);
    }
    CloseHandle(handle);
    return status;
}

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    return read_ordinary_file(path, bytes, SIZE_MAX) == ReadStatus::ok;
}

struct InputFile {
    HANDLE handle;
    std::int64_t size;
    std::string path;
    FileIdentity identity;
};

std::shared_ptr<const InputFile> open_input_file(const std::string& path)
{
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) ||
        !GetFileInformationByHandle(handle, &info)) {
        CloseHandle(handle);
        return nullptr;
    }
    return std::shared_ptr<const InputFile>(new InputFile{handle, size.QuadPart, path, identity_of(info)},
                                            [](const InputFile* f) {
        CloseHandle(f->handle);
        delete f;
    });
}

std::int64_t input_file_size(const InputFile& file)
{
    return file.size;
}

const std::string& input_file_path(const InputFile& file)
{
    return file.path;
}

FileIdentity input_file_identity(const InputFile& file)
{
    return file.identity;
}

std::size_t read_input_at(const InputFile& file, std::int64_t offset, std::uint8_t* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        std::int64_t at = offset + static_cast<std::int64_t>(done);
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(at) & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
        std::size_t left = size - done;
        DWORD part = left > io_chunk ? static_cast<DWORD>(io_chunk) : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(file.handle, buffer + done, part, &got, &where) || got == 0)
            break;
        done += got;
    }
    return done;
}

OutputTarget examine_output_target(const std::string& name)
{
    OutputTarget target;
    target.path = name;
    // No file has an empty name: opening one fails, so making one does too.
    if (name.empty()) {
        target.reachable = false;
        return target;
    }
    target.facts = file_facts(name);
    target.directory = target.facts.exists && is_directory(name);
    return target;
}

PlatformFile* create_output_file(const OutputTarget& target)
{
    if (!target.reachable)
        return nullptr;
    const std::string& path = target.path;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            return nullptr;
        if (!is_regular_file(path)) {
            HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                return nullptr;
            return new PlatformFile{handle, {}, false, true, std::string(), path, -1};
        }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return nullptr;
    }
    static std::atomic<unsigned> serial{0};   // outputs are made on several threads
    const std::size_t start = file_name_start(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string made = path.substr(0, start) + "." + path.substr(start, kHiddenNameKept) + "." +
                           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
        g_being_made.fetch_add(1);
        HANDLE handle = INVALID_HANDLE_VALUE;
        DWORD error = ERROR_OPERATION_ABORTED;
        int slot = -1;
        if (!g_ending.load()) {
            handle = CreateFileA(made.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            error = GetLastError();
            if (handle != INVALID_HANDLE_VALUE)
                slot = enter_pending(made);
        }
        g_being_made.fetch_sub(1);
        if (handle != INVALID_HANDLE_VALUE)
            return new PlatformFile{handle, {}, false, false, made, path, slot};
        if (error != ERROR_FILE_EXISTS)
            return nullptr;
    }
    return nullptr;
}

bool write_output_bytes(PlatformFile* file, const std::uint8_t* data, std::size_t size)
{
    if (file->failed)
        return false;
    if (file->pending.size() + size > io_chunk && !flush_pending(file))
        return false;
    if (size >= io_chunk) {
        file->failed = !write_all(file->handle, data, size);
        return !file->failed;
    }
    file->pending.insert(file->pending.end(), data, data + size);
    return true;
}

bool commit_output_file(PlatformFile* file)
{
    bool ok = flush_pending(file);
    ok = CloseHandle(file->handle) && ok;
    if (ok && !file->direct)
        ok = MoveFileExA(file->made.c_str(), file->target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    forget(file, !ok);
    return ok;
}

void discard_output_file(PlatformFile* file)
{
    CloseHandle(file->handle);
    forget(file, true);
}

void install_interrupt_cleanup()
{
    SetConsoleCtrlHandler(remove_pending_outputs, TRUE);
}

bool write_failed_on_closed_pipe()
{
    return errno == EPIPE;
}

FileFacts file_facts(const std::string& path)
{
    FileFacts facts;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return facts;
    facts.exists = true;
    BY_HANDLE_FILE_INFORMATION info;
    facts.ordinary = query_regular_file(path, info);
    if (facts.ordinary)
        facts.identity = identity_of(info);
    facts.writable = !(attributes & FILE_ATTRIBUTE_READONLY);
    if (facts.ordinary) {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        facts.readable = handle != INVALID_HANDLE_VALUE;
        if (facts.readable)
            CloseHandle(handle);
    }
    return facts;
}

bool is_regular_file(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    return query_regular_file(path, info);
}

bool is_directory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool same_file(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!query_regular_file(a, first) || !query_regular_file(b, second))
        return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool same_output_target(const std::string& a, const std::string& b)
{
    if (same_file(a, b))
        return true;
    // Names not yet taken: the same full path, in any case.
    char first[MAX_PATH], second[MAX_PATH];
    const DWORD first_size = GetFullPathNameA(a.c_str(), MAX_PATH, first, nullptr);
    const DWORD second_size = GetFullPathNameA(b.c_str(), MAX_PATH, second, nullptr);
    return first_size > 0 && first_size < MAX_PATH && second_size > 0 && second_size < MAX_PATH &&
           lstrcmpiA(first, second) == 0;
}

std::size_t file_name_start(const std::string& path)
{
    std::size_t last = path.find_last_of("/\\:");
    return last == std::string::npos ? 0 : last + 1;
}

// A '/' starts a switch on Windows, as it always has.
bool is_absolute_path_argument(const std::string&)
{
    return false;
}

std::vector<std::string> list_regular_files(const std::string& directory)
{
    std::vector<std::string> names;
    // "C:" names the current directory of drive C, so no separator goes after
    // a drive colon.
    std::string pattern = directory;
    if (!pattern.empty() && !is_separator(pattern.back()) && pattern.back() != ':')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
            names.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

bool path_variable(std::string& value)
{
    // The size counts the terminating zero, so only a missing variable gives 0.
    DWORD needed = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (needed == 0)
        return false;
    value.assign(needed, '\0');
    value.resize(GetEnvironmentVariableA("PATH", &value[0], needed));
    return true;
}

char path_list_separator()
{
    return ';';
}

std::string system_soundfont_path()
{
    return std::string();
}

std::string join_path(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    if (is_separator(directory.back()))
        return directory + name;
    return directory + "\\" + name;
}

bool standard_error_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

void keep_openmp_on_one_thread()
{
    // No library this program loads on Windows runs OpenMP threads.
}

struct WorkerThread {
    std::thread thread;
};

void JoinWorkerThread::operator()(WorkerThread* thread) const
{
    thread->thread.join();
    delete thread;
}

// A console break is handled on a thread of its own, whatever the others do.
// A thread's stack is the system's default, 1 MiB.
WorkerHandle start_worker_thread(std::function<void()> work)
{
    try {
        return WorkerHandle(new WorkerThread{std::thread(std::move(work))});
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

void* load_shared_library(const std::string& name, std::string& error)
{
    HMODULE library = LoadLibraryA(name.c_str());
    if (!library)
        error = "cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(library);
}

void* shared_library_function(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

unsigned usable_processors()
{
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}
