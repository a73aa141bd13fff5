// The processors a run may use, those of its affinity mask and those that
// the CPU quota of its cgroup allows, and so the helpers it takes.
#pragma once

#include "helpers.hpp"
#include "knobs.hpp"

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace unique {

// The processors in the process's affinity mask, as taskset sets it; where
// the system tells no mask, those it says it has.
inline int32_t maskProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
#endif
    return static_cast<int32_t>(std::thread::hardware_concurrency());
}

// A file's text, or nothing where it cannot be read: how the CPU quota below
// reads the system's files, which the tests hand it instead.
using ReadFile = std::function<std::optional<std::string>(const std::string& path)>;

// The file's text, read with the system's calls: the C++ streams would
// take some 0.6 MB of resident memory for their locale.
inline std::optional<std::string> readSystemFile(const std::string& path)
{
#if defined(__linux__)
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        text.append(buf, static_cast<size_t>(std::max<ssize_t>(n, 0)));
    close(fd);
    if (n < 0)
        return std::nullopt;
    return text;
#else
    (void)path;
    return std::nullopt;
#endif
}

// The processors that a quota of `quota` microseconds of CPU time in every
// `period` allows, rounded up; nothing for no quota (a negative one).
inline std::optional<int32_t> processorsOfQuota(int64_t quota, int64_t period)
{
    if (quota <= 0 || period <= 0)
        return std::nullopt;
    return static_cast<int32_t>(std::min<int64_t>((quota + period - 1) / period, INT32_MAX));
}

namespace detail {

// The words of s, split at white space.
inline std::vector<std::string> wordsOf(std::string_view s)
{
    std::vector<std::string> words;
    for (size_t at = 0;;) {
        at = s.find_first_not_of(" \t\n", at);
        if (at == std::string_view::npos)
            return words;
        const size_t end = std::min(s.find_first_of(" \t\n", at), s.size());
        words.emplace_back(s.substr(at, end - at));
        at = end;
    }
}

// The lines of s, each without its line end.
inline std::vector<std::string_view> linesOf(std::string_view s)
{
    std::vector<std::string_view> lines;
    while (!s.empty()) {
        const size_t end = std::min(s.find('\n'), s.size());
        lines.push_back(s.substr(0, end));
        s.remove_prefix(std::min(end + 1, s.size()));
    }
    return lines;
}

inline std::optional<int64_t> numberOf(std::string_view s)
{
    int64_t n = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    return error == std::errc() && end == s.data() + s.size() ? std::optional<int64_t>(n) : std::nullopt;
}

// The quota that a cgroup folder sets, under cgroup v2 (cpu.max, "max" or
// "quota period") or v1 (cpu.cfs_quota_us, -1 for none, and cpu.cfs_period_us).
inline std::optional<int32_t> quotaIn(const ReadFile& read, const std::string& dir, bool v2)
{
    if (v2) {
        const std::optional<std::string> text = read(dir + "/cpu.max");
        if (!text)
            return std::nullopt;
        const std::vector<std::string> w = wordsOf(*text);
        if (w.size() != 2 || w[0] == "max")
            return std::nullopt;
        const std::optional<int64_t> quota = numberOf(w[0]), period = numberOf(w[1]);
        return quota && period ? processorsOfQuota(*quota, *period) : std::nullopt;
    }
    const std::optional<std::string> quota = read(dir + "/cpu.cfs_quota_us"), period = read(dir + "/cpu.cfs_period_us");
    if (!quota || !period || wordsOf(*quota).size() != 1 || wordsOf(*period).size() != 1)
        return std::nullopt;
    const std::optional<int64_t> q = numberOf(wordsOf(*quota)[0]), p = numberOf(wordsOf(*period)[0]);
    return q && p ? processorsOfQuota(*q, *p) : std::nullopt;
}

// The folder of cgroup `path` under a mount whose top shows cgroup `root`,
// "" for the top itself; nothing where `root` is neither `path` nor a folder
// above it.
inline std::optional<std::string> below(std::string_view path, std::string_view root)
{
    if (root == "/")
        return std::string(path == "/" ? "" : path);
    if (path == root)
        return std::string();
    if (!path.starts_with(root) || path[root.size()] != '/')
        return std::nullopt;
    return std::string(path.substr(root.size()));
}

} // namespace detail

// The CPU quota of the process's cgroup, in processors rounded up: the
// least that its cgroup and those above it set, under cgroup v2 and v1 alike
// where both are mounted; nothing where no quota is set or no file tells.
// /proc/self/cgroup names the process's cgroup in each hierarchy, and
// /proc/self/mountinfo where each hierarchy is mounted and which of its
// cgroups the mount shows at its top, as a container sees its own.
inline std::optional<int32_t> quotaProcessors(const ReadFile& read)
{
    const std::optional<std::string> cgroups = read("/proc/self/cgroup"), mounts = read("/proc/self/mountinfo");
    if (!cgroups || !mounts)
        return std::nullopt;
    std::optional<int32_t> least;
    for (const std::string_view line : detail::linesOf(*mounts)) {
        // id parent device root mountpoint options [optional fields] - type source superoptions
        const std::vector<std::string> w = detail::wordsOf(line);
        const auto dash = std::find(w.begin(), w.end(), "-");
        if (w.size() < 5 || w.end() - dash < 4)
            continue;
        const std::string& type = dash[1];
        const bool v2 = type == "cgroup2";
        if (!v2 && !(type == "cgroup" && ("," + dash[3] + ",").find(",cpu,") != std::string::npos))
            continue;
        const std::string& root = w[3];
        const std::string& point = w[4];
        // The process's cgroup in this hierarchy: "0::path" for v2, and for
        // v1 "id:controllers:path" with cpu among the controllers.
        std::optional<std::string> path;
        for (const std::string_view entry : detail::linesOf(*cgroups)) {
            const size_t first = entry.find(':'), second = entry.find(':', first + 1);
            if (first == std::string_view::npos || second == std::string_view::npos)
                continue;
            const std::string controllers(entry.substr(first + 1, second - first - 1));
            if (v2 ? entry.substr(0, first) == "0" && controllers.empty()
                   : ("," + controllers + ",").find(",cpu,") != std::string::npos)
                path = std::string(entry.substr(second + 1));
        }
        if (!path)
            continue;
        // Its folder under the mount, and the folders above it up to the
        // mount; none where the mount shows a cgroup that is not the
        // process's own or one above it, as the mount's root then names
        // another branch ("/docker/ab" is not above "/docker/abc").
        const std::optional<std::string> under = detail::below(*path, root);
        if (!under)
            continue;
        std::string below = *under;
        for (;;) {
            if (const std::optional<int32_t> q = detail::quotaIn(read, point + below, v2))
                least = least ? std::min(*least, *q) : *q;
            if (below.empty())
                break;
            const size_t slash = below.find_last_of('/');
            below.resize(slash == std::string::npos ? 0 : slash);
        }
    }
    return least;
}

// The processors a run may use: the fewer of those in its affinity mask and
// those its CPU quota allows.
inline int32_t usableProcessors(const ReadFile& read)
{
    const int32_t mask = maskProcessors();
    const std::optional<int32_t> quota = quotaProcessors(read);
    return quota ? std::min(mask, *quota) : mask;
}

// The helpers of this run, counted once in main: one fewer than the
// processors it may use, none on one, and at most mostHelpers; or as the
// build's knob sets them. Eight at most: on 15 processors, the largest case
// took 13.8 s with eight where it took 19.5 with four, as its parts and the
// fresh pages of its 10 GB spread over them, and cases of 10^7 values
// 0.86-0.93 times as long at 1.02-1.05 times the CPU time; cases that fit in
// the cache take none.
inline int32_t helperCount(const ReadFile& read = readSystemFile)
{
    if (forcedHelpers >= 0)
        return std::min(forcedHelpers, mostHelpers);
    return std::clamp(usableProcessors(read) - 1, 0, mostHelpers);
}

} // namespace unique
