// Runs a command several times and reports its wall time and peak memory:
//
//   measure [--before SHELL_COMMAND] REPEATS COMMAND [ARGS...]
//
// prints "MEDIAN_SECONDS MIN_SECONDS PEAK_RSS_KB" on one line. --before runs
// a shell command before each repeat, untimed (say, removing the outputs of
// the repeat before, so that each one writes fresh files). The command's
// standard output goes to /dev/null; its status must be 0. The peak is the
// largest resident set of the command's process over all repeats, as the
// kernel reports it when the process ends.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* before = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--before") == 0) {
        before = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: measure [--before SHELL_COMMAND] REPEATS COMMAND [ARGS...]\n");
        return 2;
    }
    const int repeats = std::atoi(argv[1]);
    std::vector<double> seconds;
    long peak_kb = 0;
    for (int i = 0; i < repeats; ++i) {
        if (before && std::system(before) != 0) {
            std::fprintf(stderr, "measure: %s failed\n", before);
            return 1;
        }
        const double start = now();
        const pid_t child = fork();
        if (child < 0) {
            std::perror("measure: fork");
            return 1;
        }
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, STDOUT_FILENO);
            execvp(argv[2], argv + 2);
            std::perror("measure: exec");
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        while (wait4(child, &status, 0, &usage) < 0) {
            if (errno != EINTR) {
                std::perror("measure: wait4");
                return 1;
            }
        }
        seconds.push_back(now() - start);
        peak_kb = std::max(peak_kb, static_cast<long>(usage.ru_maxrss));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "measure: %s ended with status %d\n", argv[2],
                         WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return 1;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%.6f %.6f %ld\n", seconds[seconds.size() / 2], seconds.front(), peak_kb);
    return 0;
}
