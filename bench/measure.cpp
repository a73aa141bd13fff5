// Runs a command several times with standard input from a file and standard
// output thrown away, and prints the median wall time in seconds and the
// largest peak resident memory in bytes, separated by a space.
//
//   measure RUNS INPUT COMMAND [ARG ...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: measure RUNS INPUT COMMAND [ARG ...]\n", stderr);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<double> walls;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            const int in = open(argv[2], O_RDONLY);
            const int out = open("/dev/null", O_WRONLY);
            if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0)
                _exit(126);
            execv(argv[3], argv + 3);
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "measure: %s failed\n", argv[3]);
            return 1;
        }
        walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peak = std::max(peak, usage.ru_maxrss);
    }
    std::sort(walls.begin(), walls.end());
    std::printf("%.3f %ld\n", walls[walls.size() / 2], peak * 1024);
    return 0;
}
