// Helper threads beside the solver's main thread, which alone reads and
// writes: how many a run takes, and a set of them started at once and joined
// when it goes.
#pragma once

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace unique {

constexpr int32_t mostHelpers = 4;

// The helper threads a run takes: one fewer than the processors the program
// may run on, at most mostHelpers, none on one processor.
inline int32_t chosenHelpers()
{
    int32_t processors = 0;
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        processors = CPU_COUNT(&set);
#endif
    if (processors == 0)
        processors = static_cast<int32_t>(std::thread::hardware_concurrency());
    return std::clamp(processors - 1, 0, mostHelpers);
}

// Up to `count` threads, thread k of them (from 1) running f(args..., k). A
// thread the system refuses, or finds no memory for, is not started, nor
// are those after it: their work is left to the caller, which started()
// tells. The threads are joined when the set goes, also while an exception
// leaves the caller.
class HelperThreads {
public:
    template <class F, class... Args> HelperThreads(int32_t count, F f, Args... args)
    {
        try {
            for (int32_t k = 1; k <= count; ++k)
                threads.emplace_back(f, args..., k);
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    ~HelperThreads()
    {
        for (std::thread& t : threads)
            t.join();
    }

    int32_t started() const { return static_cast<int32_t>(threads.size()); }

private:
    std::vector<std::thread> threads;
};

} // namespace unique
