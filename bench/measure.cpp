// Runs a command once with standard input from a file and standard output
// thrown away, and prints its wall time in seconds, its peak resident memory
// in bytes and its CPU time (user and system) in seconds, separated by
// spaces. With -c CPU the command runs on that one processor alone, as
// `taskset -c CPU` would run it. bench/run takes the medians.
//
//   measure [-c CPU] INPUT COMMAND [ARG ...]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    int first = 1, cpu = -1;
    if (argc > 2 && std::strcmp(argv[1], "-c") == 0) {
        cpu = std::atoi(argv[2]);
        first = 3;
    }
    if (argc < first + 2 || cpu >= CPU_SETSIZE) {
        std::fputs("usage: measure [-c CPU] INPUT COMMAND [ARG ...]\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(argv[first], O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0)
            _exit(126);
        if (cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (sched_setaffinity(0, sizeof one, &one) != 0)
                _exit(125);
        }
        execv(argv[first + 1], argv + first + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "measure: %s failed\n", argv[first + 1]);
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    std::printf("%.3f %ld %.3f\n", wall, usage.ru_maxrss * 1024, seconds(usage.ru_utime) + seconds(usage.ru_stime));
    return 0;
}
