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
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::string shell_quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

void remove_tree(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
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
    std::vector<std::string> names;
    std::function<void(const std::string&)> walk = [&](const std::string& relative) {
        std::string dir = relative.empty() ? path : path + "/" + relative;
        DIR* d = opendir(dir.c_str());
        if (!d)
            return;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            std::string rel = relative.empty() ? name : relative + "/" + name;
            struct stat info;
            if (stat((path + "/" + rel).c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
                walk(rel);
            else
                names.push_back(rel);
        }
        closedir(d);
    };
    walk("");
    std::sort(names.begin(), names.end());
    return names;
}

RunResult run_program(const std::string& directory, const std::string& program,
                      const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::string command = "cd " + shell_quote(directory) + " && exec env";
    for (const std::string& assignment : env)
        command += " " + shell_quote(assignment);
    std::string runner = OSTREL_TEST_RUNNER;
    if (!runner.empty())
        command += " " + runner;
    command += " " + shell_quote(program);
    for (const std::string& a : args)
        command += " " + shell_quote(a);
    command += " 2>/dev/null";
    RunResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + program);
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Started start_program(const std::string& directory, const std::string& program,
                      const std::vector<std::string>& args, const StartOptions& options)
{
    std::vector<std::string> words;
    std::string runner = OSTREL_TEST_RUNNER;
    if (!runner.empty())
        words.push_back(runner);
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        throw std::runtime_error("cannot make a pipe");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot start " + program);
    if (pid == 0) {
        // In the child only async-signal-safe calls and exec; setenv is safe
        // enough here, as the test process runs no other threads.
        signal(SIGPIPE, SIG_DFL);
        if (options.closed_output)
            close(pipe_ends[0]);
        dup2(pipe_ends[1], STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        if (options.file_size_limit >= 0) {
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.file_size_limit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const std::string& assignment : options.env) {
            std::size_t eq = assignment.find('=');
            setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
        }
        if (chdir(directory.c_str()) == 0)
            execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    Started run;
    run.pid = pid;
    run.output = pipe_ends[0];
    if (options.closed_output) {
        close(run.output);
        run.output = -1;
    }
    return run;
}

RunResult finish_program(Started& run, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    RunResult result;
    while (run.output >= 0) {
        long left = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0) {
            result.timed_out = true;
            break;
        }
        struct pollfd ready = {run.output, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left)) <= 0)
            continue;
        char chunk[4096];
        ssize_t got = read(run.output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.output.append(chunk, static_cast<std::size_t>(got));
    }
    if (run.output >= 0)
        close(run.output);
    run.output = -1;
    int status = 0;
    while (!result.timed_out && waitpid(run.pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline)
            result.timed_out = true;
        else
            usleep(10000);
    }
    if (result.timed_out) {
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

bool programs_run_natively()
{
    return std::string(OSTREL_TEST_RUNNER).empty();
}

RunResult run_ostrel(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    return run_program(dir.path, OSTREL_BINARY, args, env);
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
