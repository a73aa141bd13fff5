// Runs a program of the kit as a filter: standard input from a string,
// standard output and standard error captured, exit status returned.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct Outcome {
    std::string out;
    std::string err;
    int status = -1; // exit status, or 128 + signal number
};

struct RunOptions {
    const char* stdinPath = nullptr;  // read standard input from there instead of the string
    const char* stdoutPath = nullptr; // write standard output there instead of capturing it
    rlim_t memoryBytes = 0;           // address-space limit, 0 for none
    rlim_t cpuSeconds = 20;           // CPU time after which the program is killed
    unsigned wallSeconds = 0;         // wall-clock time after which it is killed, 0 for none
    rlim_t fileBytes = 0;             // largest file it may write, 0 for no limit; writes past it fail
    std::vector<std::string> args{};  // the command line after the program's name
};

namespace detail {

inline std::string tempPath(const char* what)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/kit-" + what + "-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    close(fd);
    return path;
}

inline std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace detail

inline Outcome run(const std::string& program, const std::string& input, RunOptions options = {})
{
    const std::string in = detail::tempPath("in"), out = detail::tempPath("out"),
                      err = detail::tempPath("err");
    {
        std::ofstream f(in, std::ios::binary);
        f << input;
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : options.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int i = open(options.stdinPath ? options.stdinPath : in.c_str(), O_RDONLY);
        const int o = open(options.stdoutPath ? options.stdoutPath : out.c_str(), O_WRONLY | O_TRUNC);
        const int e = open(err.c_str(), O_WRONLY | O_TRUNC);
        if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(126);
        rlimit cpu{options.cpuSeconds, options.cpuSeconds}; // a program that loops is killed, not waited for
        setrlimit(RLIMIT_CPU, &cpu);
        if (options.wallSeconds)
            alarm(options.wallSeconds); // kept across exec: SIGALRM ends a program that waits
        if (options.fileBytes) {
            rlimit fsize{options.fileBytes, options.fileBytes};
            setrlimit(RLIMIT_FSIZE, &fsize);
            signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
        }
        if (options.memoryBytes) {
            rlimit as{options.memoryBytes, options.memoryBytes};
            setrlimit(RLIMIT_AS, &as);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome r;
    r.out = detail::slurp(out);
    r.err = detail::slurp(err);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// The lines of s, each without its newline; bytes after the last newline are
// not a line.
inline std::vector<std::string_view> lines(std::string_view s)
{
    std::vector<std::string_view> result;
    for (size_t end; (end = s.find('\n')) != std::string_view::npos; s.remove_prefix(end + 1))
        result.push_back(s.substr(0, end));
    return result;
}
