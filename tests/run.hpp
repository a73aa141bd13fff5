// Runs a program of the kit as a filter: standard input from a string,
// standard output and standard error captured, exit status returned. Also:
// the same with standard output into a pipe that the test stops reading, a
// program run as a coprocess, and what the tests of several programs read
// their output with.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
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
    const char* stdinPath = nullptr;  // run(): read standard input from there instead of the string
    const char* stdoutPath = nullptr; // run(): write standard output there instead of capturing it
    bool closedStdout = false;        // run(): start it with standard output closed
    size_t readBytes = SIZE_MAX;      // runPiped(): bytes of standard output read before the pipe is closed
    size_t feedBytes = SIZE_MAX;      // runPiped(): the input written in pieces of at most this many bytes
    bool ignorePipeSignal = false;    // start it with SIGPIPE ignored, not at its default
    rlim_t memoryBytes = 0;           // address-space limit, 0 for none
    rlim_t cpuSeconds = 20;           // CPU time after which the program is killed
    unsigned wallSeconds = 0;         // wall-clock time after which it is killed, 0 for none
    rlim_t fileBytes = 0;             // largest file it may write, 0 for no limit; writes past it fail
    int processors = 0;               // the first this many processors of the test's affinity mask, 0 for all
    std::vector<std::string> args{};  // the command line after the program's name
};

namespace detail {

// What a CPU-time limit is multiplied by. Sanitized code runs many times
// slower, and under ThreadSanitizer the helpers' first touches of a large
// case's pages fault its shadow memory too, and contend for the page tables'
// locks: two cases of 2^22 values that take 0.2 s of CPU time take 23 s on 15
// processors. The limits catch a program that loops; the other builds keep
// them as they are written.
#ifdef SANITIZED
constexpr rlim_t cpuScale = 20;
#else
constexpr rlim_t cpuScale = 1;
#endif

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

// A file of its own in the temporary folder, removed with the object.
struct Scratch {
    explicit Scratch(const char* what) : path(tempPath(what)) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { std::remove(path.c_str()); }

    // A descriptor of the file, opened for writing when `write`, from its start.
    int open(bool write) const
    {
        const int fd = ::open(path.c_str(), (write ? O_WRONLY | O_TRUNC : O_RDONLY) | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open " + path);
        return fd;
    }

    std::string path;
};

inline std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Reads fd until its end or `limit` bytes.
inline std::string readFrom(int fd, size_t limit = SIZE_MAX)
{
    std::string s;
    char buf[1 << 16];
    while (s.size() < limit) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - s.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        s.append(buf, static_cast<size_t>(n));
    }
    return s;
}

// Writes all of s to fd, or as much as it takes.
inline void writeAll(int fd, std::string_view s)
{
    while (!s.empty()) {
        const ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        s.remove_prefix(static_cast<size_t>(n));
    }
}

// Both ends of a new pipe, closed in a program started.
inline std::array<int, 2> pipeEnds()
{
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    return ends;
}

// Starts `program` with standard input, output and error on the descriptors
// `in`, `out` and `err`, a negative one for a stream left closed, with the
// arguments, limits and SIGPIPE disposition of `options`. Every descriptor
// that the tests open is closed on exec: the program has only its three.
inline pid_t start(const std::string& program, const RunOptions& options, int in, int out, int err)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : options.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid != 0)
        return pid;
    // The test's own 0, 1 and 2 are open, so that the descriptors given are
    // above them; the copies that dup2() makes stay open across exec.
    const int streams[3] = {in, out, err};
    for (int k = 0; k < 3; ++k)
        if (streams[k] >= 0 ? dup2(streams[k], k) < 0 : close(k) != 0 && errno != EBADF)
            _exit(126);
    signal(SIGPIPE, options.ignorePipeSignal ? SIG_IGN : SIG_DFL); // not what the test runs with
    const rlim_t cpuSeconds = options.cpuSeconds * cpuScale;
    rlimit cpu{cpuSeconds, cpuSeconds}; // a program that loops is killed, not waited for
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
    if (options.processors > 0) { // as taskset does
        cpu_set_t mask, kept;
        CPU_ZERO(&kept);
        if (sched_getaffinity(0, sizeof mask, &mask) != 0)
            _exit(126);
        for (int c = 0, n = 0; c < CPU_SETSIZE && n < options.processors; ++c)
            if (CPU_ISSET(c, &mask)) {
                CPU_SET(c, &kept);
                ++n;
            }
        if (sched_setaffinity(0, sizeof kept, &kept) != 0)
            _exit(126);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
}

// The exit status of the child `pid`, or 128 + the number of the signal
// that ended it, once it has ended.
inline int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace detail

inline Outcome run(const std::string& program, const std::string& input, RunOptions options = {})
{
    if (options.readBytes != SIZE_MAX)
        throw std::invalid_argument("run() reads all of standard output; runPiped() stops early");
    const detail::Scratch in("in"), out("out"), err("err");
    {
        std::ofstream f(in.path, std::ios::binary);
        f << input;
    }
    const int i = options.stdinPath ? open(options.stdinPath, O_RDONLY | O_CLOEXEC) : in.open(false);
    const int o = options.closedStdout ? -1
                  : options.stdoutPath ? open(options.stdoutPath, O_WRONLY | O_TRUNC | O_CLOEXEC)
                                       : out.open(true);
    const int e = err.open(true);
    if (i < 0 || (o < 0 && !options.closedStdout))
        throw std::runtime_error("cannot open the standard streams");
    const pid_t pid = detail::start(program, options, i, o, e);
    for (const int fd : {i, o, e})
        if (fd >= 0)
            close(fd);
    Outcome r;
    r.status = detail::waitFor(pid);
    r.out = detail::slurp(out.path);
    r.err = detail::slurp(err.path);
    return r;
}

struct Piped : Outcome {
    std::string unread; // what was left of the input
};

// `program` with standard input from a pipe that holds `input`, and standard
// output into a pipe that is read up to `options.readBytes` and then closed;
// `out` is what was read. Up to 4096 bytes of the input, as many as are sure
// to fit in the pipe, are there before the program starts; the rest follows
// as the program reads, in writes of up to `options.feedBytes` bytes.
inline Piped runPiped(const std::string& program, const std::string& input, RunOptions options = {})
{
    if (options.stdinPath || options.stdoutPath || options.closedStdout)
        throw std::invalid_argument("runPiped() runs with both streams on pipes");
    const detail::Scratch err("err");
    const std::array<int, 2> in = detail::pipeEnds(), out = detail::pipeEnds();
    const std::string_view first = std::string_view(input).substr(0, 4096),
                           rest = std::string_view(input).substr(first.size());
    detail::writeAll(in[1], first);
    const int e = err.open(true);
    const pid_t pid = detail::start(program, options, in[0], out[1], e);
    close(out[1]);
    close(e);
    std::thread feed([&] {
        // The test keeps the reading end open: it takes what is left.
        for (size_t at = 0; at < rest.size(); at += options.feedBytes)
            detail::writeAll(in[1], rest.substr(at, options.feedBytes));
        close(in[1]);
    });
    Piped r;
    r.out = detail::readFrom(out[0], options.readBytes);
    close(out[0]);
    r.status = detail::waitFor(pid);
    r.unread = detail::readFrom(in[0]);
    feed.join();
    close(in[0]);
    r.err = detail::slurp(err.path);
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

// The marker line that unique writes before some of its answers, without
// its line end, and with it.
inline constexpr std::string_view markerText = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAa";
inline const std::string marker = std::string(markerText) + '\n';

// s without its marker lines: the output of unique-quiet for an output of
// unique. Every other byte stays, those after the last newline too.
inline std::string withoutMarkers(std::string_view s)
{
    std::string kept;
    for (size_t end; (end = s.find('\n')) != std::string_view::npos; s.remove_prefix(end + 1))
        if (s.substr(0, end) != markerText)
            kept += s.substr(0, end + 1);
    return kept += s;
}

// The value of a decimal integer as the programs read one: an optional sign,
// then digits, leading zeros allowed; nothing for a token of another form or
// a value beyond 64 bits.
inline std::optional<int64_t> integer(std::string_view s)
{
    const bool negative = s.starts_with('-');
    if (negative || s.starts_with('+'))
        s.remove_prefix(1);
    if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    uint64_t n = 0;
    if (std::from_chars(s.data(), s.data() + s.size(), n).ec != std::errc{})
        return std::nullopt;
    const uint64_t top = uint64_t{INT64_MAX} + (negative ? 1 : 0);
    if (n > top)
        return std::nullopt;
    return negative ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
}

// The value of a decimal integer written as the programs write one, as "%d"
// does: no plus sign, no leading zero, no "-0"; nothing for any other form.
inline std::optional<int64_t> plainInteger(std::string_view s)
{
    const std::optional<int64_t> n = integer(s);
    if (!n || std::to_string(*n) != s)
        return std::nullopt;
    return n;
}

// A program run as a coprocess: its standard input and output are pipes that
// the test writes and reads as it goes, so that it can see what the program
// writes before it sends more, and whether the program ends by itself while
// its input stays open. Standard error is captured as by run().
class Session {
public:
    explicit Session(const std::string& program, std::vector<std::string> args = {}) : errFile("err")
    {
        const std::array<int, 2> in = detail::pipeEnds(), out = detail::pipeEnds();
        const int e = errFile.open(true);
        pid = detail::start(program, {.args = std::move(args)}, in[0], out[1], e);
        close(in[0]);
        close(out[1]);
        close(e);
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

    std::string err() const { return detail::slurp(errFile.path); }

    // The program's resident memory now and at its peak, in KiB, as the
    // system reports them (VmRSS and VmHWM); -1 where it reports none.
    struct Resident {
        int64_t now = -1, peak = -1;
    };
    Resident resident() const
    {
        Resident r;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string key; status >> key; status.ignore(std::numeric_limits<std::streamsize>::max(), '\n')) {
            if (key == "VmRSS:")
                status >> r.now;
            else if (key == "VmHWM:")
                status >> r.peak;
        }
        return r;
    }

private:
    detail::Scratch errFile;
    pid_t pid = -1;
    int input = -1, output = -1;
    std::string written; // standard output so far
    bool ended = false;
};
