// Runs a program of the kit as a filter: standard input from a string,
// standard output and standard error captured, exit status returned.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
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

// A program run as a coprocess: its standard input and output are pipes that
// the test writes and reads as it goes, so that it can see what the program
// writes before it sends more, and whether the program ends by itself while
// its input stays open. Standard error is captured as by run().
class Session {
public:
    explicit Session(const std::string& program, std::vector<std::string> args = {})
        : errPath(detail::tempPath("err"))
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid = fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            const int e = open(errPath.c_str(), O_WRONLY | O_TRUNC);
            if (e < 0 || dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(e, 2) < 0)
                _exit(126);
            for (const int fd : {in[0], in[1], out[0], out[1], e})
                close(fd);
            rlimit cpu{20, 20};
            setrlimit(RLIMIT_CPU, &cpu);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
        signal(SIGPIPE, SIG_IGN); // a program that has ended makes send() fail, not the test
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ~Session()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        closeInput();
        close(output);
        std::remove(errPath.c_str());
    }

    void send(std::string_view s)
    {
        if (write(input, s.data(), s.size()) != static_cast<ssize_t>(s.size()))
            throw std::runtime_error("input not written");
    }

    void closeInput()
    {
        if (input >= 0)
            close(input);
        input = -1;
    }

    // Reads standard output until it has `bytes` bytes in all, it ends, or
    // `seconds` pass; returns all read so far.
    const std::string& read(size_t bytes, int seconds = 10)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (written.size() < bytes && !ended) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd f{output, POLLIN, 0};
            if (left.count() <= 0 || poll(&f, 1, static_cast<int>(left.count())) <= 0)
                break;
            char chunk[1 << 16];
            const ssize_t n = ::read(output, chunk, sizeof chunk);
            ended = n <= 0;
            if (n > 0)
                written.append(chunk, static_cast<size_t>(n));
        }
        return written;
    }

    // Waits up to `seconds` for the program to end, with its input still
    // open, and reads what it wrote. The exit status, 128 + the signal's
    // number, or -1 when it is still running; it is then killed.
    int wait(int seconds = 10)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done != pid)
            return -1;
        pid = -1;
        read(SIZE_MAX, 1);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string err() const { return detail::slurp(errPath); }

private:
    std::string errPath;
    pid_t pid = -1;
    int input = -1, output = -1;
    std::string written; // standard output so far
    bool ended = false;
};
