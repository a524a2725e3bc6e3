#include "platform/platform.h"
#include "platform/platform_output.h"
#include "platform/whole_output.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Outputs not yet complete, for the interrupt handler: a fixed table, since
// a signal handler may neither allocate nor lock.
// An entry is taken by one thread (1), filled, then marked for the handler
// (2); lock-free atomics are safe in a handler.
constexpr int kPendingSlots = kUnfinishedOutputsTracked;
constexpr std::size_t kPendingPathSize = 4096;
struct PendingOutput {
    std::atomic<int> active;
    char path[kPendingPathSize];
};
PendingOutput g_pending[kPendingSlots];

// Every signal whose default action ends the program, but the two that the
// program ignores (a closed pipe, an exceeded file size limit: the write
// fails and is reported) and the two that cannot be caught.
const int kInterrupts[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                           SIGXCPU, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,
#ifdef SIGPOLL
                           SIGPOLL,
#endif
#ifdef SIGSTKFLT
                           SIGSTKFLT,
#endif
#ifdef SIGPWR
                           SIGPWR,
#endif
};

// Worker threads go on making outputs while the handler runs (on another
// thread: they take no signal but their own faults): once it has begun they
// make no new one, and it waits for those they are making to be entered.
std::atomic<bool> g_ending{false};
std::atomic<int> g_being_made{0};
thread_local bool t_worker = false;
thread_local bool t_making = false;   // a worker counted in g_being_made

// What each signal did before the clean-up took it over (a sanitizer's
// handler, say), given back when the signal comes.
struct sigaction g_before[NSIG];

void add_interrupts(sigset_t& set)
{
    for (int sig : kInterrupts)
        sigaddset(&set, sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigaddset(&set, sig);
#endif
}

bool ignored(const struct sigaction& action)
{
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

extern "C" void remove_pending_outputs(int sig, siginfo_t* info, void*)
{
    // An interrupt the caller chose to ignore, come in the moment before its
    // action is given back.
    if (ignored(g_before[sig]))
        return;
    g_ending.store(true);
    const int own = t_making ? 1 : 0;   // a worker's own fault while it makes one
    while (g_being_made.load() > own) {
    }
    for (PendingOutput& p : g_pending)
        if (p.active.load() == 2)
            unlink(p.path);
    sigaction(sig, &g_before[sig], nullptr);
    // A fault the program itself caused comes again when the handler returns,
    // now to the action it had before; a signal sent is sent again.
    const bool fault = (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) && info != nullptr &&
                       info->si_code > 0;
    if (!fault)
        raise(sig);
}

// Entered before the file is made and left after it is renamed or removed,
// so that an interrupt at any moment finds every unfinished output entered
// (and at worst removes a name that no longer exists, or that the
// exclusive creation found taken by a leftover of an earlier process of
// this one's id).
int enter_pending(const std::string& path)
{
    if (path.size() >= kPendingPathSize)
        return -1;
    for (int i = 0; i < kPendingSlots; ++i) {
        int free = 0;
        if (g_pending[i].active.compare_exchange_strong(free, 1)) {
            path.copy(g_pending[i].path, path.size());
            g_pending[i].path[path.size()] = '\0';
            g_pending[i].active.store(2);   // the name is complete before the handler can see it
            return i;
        }
    }
    return -1;
}

void leave_pending(int slot)
{
    if (slot >= 0)
        g_pending[slot].active.store(0);
}

// Process constants, asked once.
pid_t process_id()
{
    static const pid_t id = getpid();
    return id;
}

uid_t effective_user()
{
    static const uid_t user = geteuid();
    return user;
}

mode_t process_umask()
{
    static const mode_t mask = [] {
        mode_t old = umask(022);
        umask(old);
        return old;
    }();
    return mask;
}

// Whether the caller may read (R_OK) or write (W_OK) an existing file. The
// superuser may, and the owner as the owner's bits say; others as access()
// says (groups, access control lists).
bool may(const std::string& path, const struct stat& info, int how)
{
    if (effective_user() == 0)
        return true;
    if (effective_user() == info.st_uid)
        return (info.st_mode & (how == R_OK ? S_IRUSR : S_IWUSR)) != 0;
    return access(path.c_str(), how) == 0;
}

FileFacts facts_of(const std::string& path, const struct stat& info)
{
    FileFacts facts;
    facts.exists = true;
    facts.ordinary = S_ISREG(info.st_mode);
    facts.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    // The permission bits count as well: the superuser may read and write
    // every file, yet a file nobody may write is not replaced.
    facts.readable = facts.ordinary && (info.st_mode & 0444) != 0 && may(path, info, R_OK);
    facts.writable = (info.st_mode & 0222) != 0 && may(path, info, W_OK);
    return facts;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// Creates the hidden file beside `target` that will replace it.
int create_beside(const std::string& target, mode_t mode, std::string& made, int& slot)
{
    static std::atomic<unsigned> serial{0};   // outputs are made on several threads
    const std::size_t start = file_name_start(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = target.substr(0, start) + "." + target.substr(start, kHiddenNameKept) + "." +
               std::to_string(process_id()) + "-" + std::to_string(++serial);
        t_making = t_worker;
        if (t_worker)
            g_being_made.fetch_add(1);
        int fd = -1;
        if (!g_ending.load()) {
            slot = enter_pending(made);
            fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        }
        const int error = errno;
        if (t_worker)
            g_being_made.fetch_sub(1);
        t_making = false;
        if (fd >= 0)
            return fd;
        leave_pending(slot);
        slot = -1;
        if (g_ending.load() || error != EEXIST)
            return -1;
    }
    return -1;
}
}

struct PlatformFile {
    int fd;
    bool direct;            // a device or FIFO, written where it is
    std::string made;       // the hidden file that replaces the target
    std::string target;
    int slot;               // its entry in the table of unfinished outputs
    bool failed;
};

ReadStatus read_ordinary_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t max_size)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ReadStatus::cannot_open;
    struct stat info;
    ReadStatus status = ReadStatus::ok;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        status = ReadStatus::not_ordinary;
    else if (static_cast<std::uint64_t>(info.st_size) > max_size)
        status = ReadStatus::too_large;
    bytes.clear();
    std::uint8_t chunk[65536];
    while (status == ReadStatus::ok) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            status = ReadStatus::read_error;
        else if (got == 0)
            break;
        else if (bytes.size() + static_cast<std::size_t>(got) > max_size)
            status = ReadStatus::too_large;   // it grew while being read
        else
            bytes.insert(bytes.end(), chunk, chunk + got);
    }
    close(fd);
    return status;
}

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    return read_ordinary_file(path, bytes, SIZE_MAX) == ReadStatus::ok;
}

struct InputFile {
    int fd;
    std::int64_t size;
    std::string path;
    FileIdentity identity;
};

std::shared_ptr<const InputFile> open_input_file(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return std::shared_ptr<const InputFile>(new InputFile{fd, static_cast<std::int64_t>(info.st_size), path, identity},
                                            [](const InputFile* f) {
                                                close(f->fd);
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
        ssize_t got = pread(file.fd, buffer + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

namespace {
// A link in a sticky directory that everyone may write (/tmp) is followed
// only when it belongs to the caller or to the directory's owner, whatever
// the system's own setting: another user could have planted it to point at
// a file of the caller's.
bool link_may_be_followed(const std::string& path, const struct stat& link)
{
    const std::size_t start = file_name_start(path);
    const std::string directory = start == 0 ? "." : path.substr(0, start);
    struct stat dir;
    if (stat(directory.c_str(), &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == effective_user() || link.st_uid == dir.st_uid;
}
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
    for (int hops = 0;; ++hops) {
        struct stat info;
        if (lstat(target.path.c_str(), &info) != 0) {
            target.reachable = errno == ENOENT;
            return target;
        }
        if (!S_ISLNK(info.st_mode)) {
            target.facts = facts_of(target.path, info);
            target.directory = S_ISDIR(info.st_mode);
            // Set-user-ID, set-group-ID and sticky bits are the old file's
            // owner's to give; the new file may have another owner.
            target.mode = info.st_mode & 0777;
            return target;
        }
        if (!link_may_be_followed(target.path, info)) {
            target.refused_link = true;
            target.reachable = false;
            return target;
        }
        std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1);
        ssize_t length = readlink(target.path.c_str(), text.data(), text.size());
        if (length <= 0 || hops == 40) {
            target.reachable = false;
            return target;
        }
        std::string link(text.data(), static_cast<std::size_t>(length));
        target.path = link[0] == '/' ? link : target.path.substr(0, file_name_start(target.path)) + link;
    }
}

PlatformFile* create_output_file(const OutputTarget& target)
{
    if (!target.reachable || target.directory)
        return nullptr;
    mode_t mode = 0666;   // less the umask, as for any new file
    if (target.facts.exists) {
        if (!target.facts.ordinary) {
            // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting.
            int fd = open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return nullptr;
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return new PlatformFile{fd, true, std::string(), target.path, -1, false};
        }
        if (!target.facts.writable)
            return nullptr;
        mode = static_cast<mode_t>(target.mode);
    }
    std::string made;
    int slot = -1;
    int fd = create_beside(target.path, mode, made, slot);
    if (fd < 0)
        return nullptr;
    // The umask applies to the new file; a file it replaces keeps its own
    // bits, set again where the umask took some away.
    if (target.facts.exists && (mode & process_umask()) != 0)
        fchmod(fd, mode);
    return new PlatformFile{fd, false, made, target.path, slot, false};
}

bool write_output_bytes(PlatformFile* file, const std::uint8_t* data, std::size_t size)
{
    if (!file->failed && !write_all(file->fd, data, size))
        file->failed = true;
    return !file->failed;
}

namespace {
// The entry is left only once the hidden file is renamed or removed.
void forget(PlatformFile* file, bool remove_made)
{
    if (!file->direct && remove_made)
        unlink(file->made.c_str());
    leave_pending(file->slot);
    delete file;
}
}

bool commit_output_file(PlatformFile* file)
{
    bool ok = close(file->fd) == 0 && !file->failed;
    if (ok && !file->direct)
        ok = rename(file->made.c_str(), file->target.c_str()) == 0;
    forget(file, !ok);
    return ok;
}

void discard_output_file(PlatformFile* file)
{
    close(file->fd);
    forget(file, true);
}

void install_interrupt_cleanup()
{
    sigset_t all;
    sigemptyset(&all);
    add_interrupts(all);
    struct sigaction handler {};
    handler.sa_sigaction = remove_pending_outputs;
    handler.sa_flags = SA_SIGINFO;
    handler.sa_mask = all;
    // The old action is learnt as the handler is set, one call a signal.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&all, sig) != 1 || sigaction(sig, &handler, &g_before[sig]) != 0)
            continue;
        // An interrupt the caller chose to ignore (nohup) stays ignored.
        if (ignored(g_before[sig]))
            sigaction(sig, &g_before[sig], nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

bool write_failed_on_closed_pipe()
{
    return errno == EPIPE;
}

FileFacts file_facts(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return FileFacts();
    return facts_of(path, info);
}

bool is_regular_file(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_directory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat first, second;
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool same_output_target(const std::string& a, const std::string& b)
{
    const std::string first = examine_output_target(a).path, second = examine_output_target(b).path;
    struct stat x, y;
    const bool first_exists = stat(first.c_str(), &x) == 0, second_exists = stat(second.c_str(), &y) == 0;
    if (first_exists || second_exists)
        return first_exists && second_exists && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    const std::size_t first_name = file_name_start(first), second_name = file_name_start(second);
    if (first.compare(first_name, std::string::npos, second, second_name, std::string::npos) != 0)
        return false;
    const std::string first_dir = first_name == 0 ? "." : first.substr(0, first_name);
    const std::string second_dir = second_name == 0 ? "." : second.substr(0, second_name);
    return stat(first_dir.c_str(), &x) == 0 && stat(second_dir.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

std::size_t file_name_start(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool is_absolute_path_argument(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '/' && arg[1] != '/' && arg.find('/', 1) != std::string::npos;
}

std::vector<std::string> list_regular_files(const std::string& directory)
{
    std::vector<std::string> names;
    std::string dir = directory.empty() ? "." : directory;
    DIR* listing = opendir(dir.c_str());
    if (!listing)
        return names;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        // The entry's type where the file system gives it; a link, or a
        // type not given, is looked up.
        const bool regular = entry->d_type == DT_REG ||
                             ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                              is_regular_file(join_path(directory, name)));
        if (regular)
            names.push_back(name);
    }
    closedir(listing);
    return names;
}

bool path_variable(std::string& value)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    value = path;
    return true;
}

char path_list_separator()
{
    return ':';
}

// The file of Debian's fluid-soundfont-gm.
std::string system_soundfont_path()
{
    return "/usr/share/sounds/sf2/FluidR3_GM.sf2";
}

std::string join_path(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    if (directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

bool standard_error_is_terminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void keep_openmp_on_one_thread()
{
    // Looked up, not linked: the runtime is there only when a library that
    // the program loaded brought it.
    void* symbol = dlsym(RTLD_DEFAULT, "omp_set_num_threads");
    if (symbol) {
        void (*set_threads)(int) = nullptr;
        static_assert(sizeof set_threads == sizeof symbol, "a function pointer is a data pointer here");
        std::memcpy(&set_threads, &symbol, sizeof symbol);
        set_threads(1);
    }
}

struct WorkerThread {
    pthread_t id;
    std::function<void()> work;
};

namespace {
// A worker needs well under 64 KiB. A stack of the system's default size
// (8 MiB) is unmapped when its thread ends once a few such stacks are kept
// for reuse, and each unmapping stops every core that runs the program: a
// batch's threads then took longer to end than its last songs to convert.
constexpr std::size_t kWorkerStackSize = 1024 * 1024;

// An exception that escapes the work ends the program, as for any thread.
void run_work(const std::function<void()>& work) noexcept
{
    work();
}

extern "C" void* run_worker_thread(void* data)
{
    t_worker = true;
    run_work(static_cast<WorkerThread*>(data)->work);
    return nullptr;
}
}

void JoinWorkerThread::operator()(WorkerThread* thread) const
{
    pthread_join(thread->id, nullptr);
    delete thread;
}

WorkerHandle start_worker_thread(std::function<void()> work)
{
    // Asking for the umask sets it for a moment: done before any other
    // thread may be making a file.
    process_umask();
    std::unique_ptr<WorkerThread> thread(new (std::nothrow) WorkerThread{pthread_t(), std::move(work)});
    pthread_attr_t attributes;
    if (!thread || pthread_attr_init(&attributes) != 0)
        return nullptr;
    pthread_attr_setstacksize(&attributes, kWorkerStackSize);
    // The new thread inherits the mask, so no interrupt reaches it even
    // before its first instruction.
    // A fault of its own still reaches it: a blocked one would end the
    // program without its handler (a sanitizer's report, say).
    sigset_t held, before;
    sigemptyset(&held);
    add_interrupts(held);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        sigdelset(&held, fault);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    const bool started = pthread_create(&thread->id, &attributes, run_worker_thread, thread.get()) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
    return started ? WorkerHandle(thread.release()) : nullptr;
}

unsigned usable_processors()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}
