/*
 * Runs programs as child processes and collects what they print, how they end and which files they
 * leave. start_program forks with both output streams on pipes; the Started it returns must go to
 * finish_program, which drains the pipes up to a deadline, closes them, reaps the child and resets
 * the fields to -1. run_program joins the two, and run_ostrel repeats silent runs under a runner.
 * The directory helpers give a test its own place to work in and list or read what is there.
 */
#include "support/run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The runner's words (none when the programs run natively).
std::vector<std::string> runner_words()
{
    std::vector<std::string> words;
    // Split at white space, so a runner with options becomes several arguments; an empty string
    // leaves the program itself as argv[0].
    std::istringstream runner(OSTREL_TEST_RUNNER);
    for (std::string word; runner >> word;)
        words.push_back(word);
    return words;
}

// A pipe whose ends a program started later does not inherit; the child's
// standard streams are made of it with dup2, which leaves them open.
bool reading_pipe(int ends[2])
{
    if (pipe(ends) != 0)
        return false;
    // The original descriptors vanish at exec. In the program just the dup2 copies then hold the
    // pipe, so its end is seen as soon as the program closes those.
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return true;
}

// A resource limit for the child; a negative value leaves it as it is.
void limit(int resource, long long value)
{
    if (value < 0)
        return;
    struct rlimit bound;
    // Soft and hard limit are set together, so an unprivileged program cannot raise its limit
    // again.
    bound.rlim_cur = bound.rlim_max = static_cast<rlim_t>(value);
    setrlimit(resource, &bound);
}

void remove_tree(const std::string& path)
{
    struct stat info;
    // lstat looks at a link itself: a link to a directory is unlinked and its target left alone.
    if (lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                // "." would recurse without end, and ".." would climb out and delete the
                // neighbours.
                if (name != "." && name != "..")
                    remove_tree(path + "/" + name);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ostrel-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer with a terminating zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary directory");
    path = buffer.data();
}

TempDir::~TempDir()
{
    remove_tree(path);
}

std::string TempDir::file(const std::string& name) const
{
    return path + "/" + name;
}

void TempDir::write(const std::string& name, const Bytes& bytes) const
{
    std::FILE* f = std::fopen(file(name).c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + file(name));
    // The data pointer of an empty vector may be null; the file is still created, with no bytes.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void TempDir::write_text(const std::string& name, const std::string& text) const
{
    write(name, Bytes(text.begin(), text.end()));
}

Bytes TempDir::read(const std::string& name) const
{
    return read_file_bytes(file(name));
}

bool TempDir::exists(const std::string& name) const
{
    struct stat info;
    return stat(file(name).c_str(), &info) == 0;
}

std::vector<std::string> TempDir::listing() const
{
    return files_below(path);
}

std::map<std::string, Bytes> snapshot(const TempDir& dir)
{
    // Keys are relative paths, so snapshots from before and after a run compare directly. An empty
    // directory does not show in them.
    std::map<std::string, Bytes> files;
    for (const std::string& name : dir.listing())
        files[name] = dir.read(name);
    return files;
}

std::vector<std::string> files_below(const std::string& directory)
{
    std::vector<std::string> names;
    std::function<void(const std::string&)> walk = [&](const std::string& relative) {
        std::string dir = relative.empty() ? directory : directory + "/" + relative;
        DIR* d = opendir(dir.c_str());
        // A directory that cannot be opened is passed over, so a missing one gives an empty list.
        if (!d)
            return;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            std::string rel = relative.empty() ? name : relative + "/" + name;
            struct stat info;
            if (stat((directory + "/" + rel).c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
                walk(rel);
            else
                names.push_back(rel);
        }
        closedir(d);
    };
    walk("");
    // readdir promises no order; sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

Started start_program(const std::string& directory, const std::string& program,
                      const std::vector<std::string>& args, const StartOptions& options)
{
    std::vector<std::string> words = runner_words();
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into words, which must stay unchanged until exec.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    int output[2];
    int error[2];
    if (!reading_pipe(output) || !reading_pipe(error))
        throw std::runtime_error("cannot make a pipe");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot start " + program);
    if (pid == 0) {
        // In the child only async-signal-safe calls and exec; setenv is safe
        // enough here, as the test process runs no other threads.
        signal(SIGPIPE, SIG_DFL);
        // Ignored signals stay ignored across exec. This comes after the reset of SIGPIPE, so
        // SIGPIPE in the list wins.
        for (int sig : options.ignored_signals)
            signal(sig, SIG_IGN);
        close(output[0]);
        close(error[0]);
        dup2(output[1], STDOUT_FILENO);
        dup2(error[1], STDERR_FILENO);
        limit(RLIMIT_FSIZE, options.file_size_limit);
        limit(RLIMIT_AS, options.address_space_limit);
        for (const std::string& assignment : options.env) {
            // Split at the first '=', so "A=b=c" sets A to "b=c".
            std::size_t eq = assignment.find('=');
            setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
        }
        // Changing directory first makes a relative program path with a slash count from there.
        if (chdir(directory.c_str()) == 0)
            execvp(argv[0], argv.data());
        // Reached when chdir or exec failed. _exit runs no exit handlers and does not flush the
        // stdio buffers copied from the parent.
        _exit(127);
    }
    // While the parent held the write ends, reading would never reach the end of the output.
    close(output[1]);
    close(error[1]);
    Started run;
    run.pid = pid;
    run.output = output[0];
    run.error = error[0];
    if (options.closed_output) {
        // With no reader left, the program's next write raises SIGPIPE, or fails with EPIPE if
        // that is ignored.
        close(run.output);
        run.output = -1;
    }
    return run;
}

namespace {
using Clock = std::chrono::steady_clock;

// Reads the program's output and error until it closes both; false when the
// deadline (if there is one) passed first.
bool drain_pipes(Started& run, RunResult& result, bool limited, Clock::time_point deadline)
{
    // Both pipes are served together: read one after the other, a program that fills the second
    // would block and never close the first.
    int* const ends[] = {&run.output, &run.error};
    std::string* const texts[] = {&result.output, &result.error};
    while (run.output >= 0 || run.error >= 0) {
        int wait_ms = -1;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            wait_ms = static_cast<int>(left);
        }
        // poll passes over negative descriptors, so a closed end can keep its slot.
        struct pollfd ready[2] = {{run.output, POLLIN, 0}, {run.error, POLLIN, 0}};
        const int count = poll(ready, 2, wait_ms);
        if (count < 0 && errno != EINTR)
            throw std::runtime_error("cannot wait for the program's output");
        // An interrupted poll leaves count at -1; the loop is skipped and the wait starts again
        // with the time then left.
        for (int i = 0; i < 2 && count > 0; ++i) {
            if (ready[i].fd < 0 || ready[i].revents == 0)
                continue;
            char chunk[4096];
            // A hang-up without data also leads here: read returns 0 and the end is closed.
            ssize_t got = read(*ends[i], chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                close(*ends[i]);
                *ends[i] = -1;
            } else {
                texts[i]->append(chunk, static_cast<std::size_t>(got));
            }
        }
    }
    return true;
}
}

RunResult finish_program(Started& run, double seconds)
{
    // Zero or less means no deadline: poll and waitpid then block for as long as it takes.
    const bool limited = seconds > 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    RunResult result;
    result.timed_out = !drain_pipes(run, result, limited, deadline);
    for (int* end : {&run.output, &run.error})
        if (*end >= 0) {
            close(*end);
            *end = -1;
        }
    int status = 0;
    // A program may close its streams and run on, so this wait keeps to the same deadline, looking
    // every 10 ms when there is one.
    while (!result.timed_out) {
        pid_t done = waitpid(run.pid, &status, limited ? WNOHANG : 0);
        if (done == run.pid || (done < 0 && errno != EINTR))
            break;
        if (limited && Clock::now() >= deadline)
            result.timed_out = true;
        else if (limited)
            usleep(10000);
    }
    if (result.timed_out) {
        // SIGKILL cannot be caught, so the blocking waitpid returns and leaves no zombie. A
        // program that ended just before still reports its own status beside timed_out.
        kill(run.pid, SIGKILL);
        waitpid(run.pid, &status, 0);
    }
    run.pid = -1;
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

RunResult run_program(const std::string& directory, const std::string& program,
                      const std::vector<std::string>& args, const StartOptions& options, double seconds)
{
    Started run = start_program(directory, program, args, options);
    return finish_program(run, seconds);
}

bool programs_run_natively()
{
    return std::string(OSTREL_TEST_RUNNER).empty();
}

// GCC announces AddressSanitizer by a macro, Clang through __has_feature. The inner #if is
// separate because a preprocessor without __has_feature could not parse the call.
bool programs_have_sanitizers()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

bool memory_measured_natively()
{
    return !programs_have_sanitizers() && programs_run_natively();
}

long peak_child_rss_kb()
{
    // Counts children already waited for and gives the largest one, not a sum, so an earlier big
    // run hides later small ones. Linux reports kilobytes.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

const std::string kBanner = "SMF->RZK Converter Ver1.40e  By Zembrin\n";

RunResult run_ostrel(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    StartOptions options;
    options.env = env;
    RunResult run = run_program(dir.path, OSTREL_BINARY, args, options);
    // The converter prints its banner before anything else, whatever its
    // arguments. Under a runner (wine) that is loaded, the program now and
    // then never starts at all: no output, nothing touched. Such a run is
    // made again, up to three times in all.
    for (int attempt = 1; attempt < 3 && !programs_run_natively() && run.output.empty(); ++attempt)
        run = run_program(dir.path, OSTREL_BINARY, args, options);
    return run;
}

std::string source_path(const std::string& relative)
{
    return std::string(OSTREL_SOURCE_DIR) + "/" + relative;
}

Bytes read_file_bytes(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + path);
    Bytes out;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    std::fclose(f);
    return out;
}
