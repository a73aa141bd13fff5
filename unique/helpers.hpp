// Helper threads beside the solver's main thread, which alone reads and
// writes: the run's helpers, counted once in main (processors.hpp); teams
// of them, as large as the case's plan says, that live as long as a stage
// needs them; and the shares of work they take.
//
// A run's Helpers lends its helpers to the teams that ask, no more of them in
// all than it has, so that at most that many helper threads are alive at any
// moment. A team maps the stacks of its threads at once, and unmaps
// them once it has joined them: a helper takes no address space beyond its
// stack while it lives, and none once its team is gone, so that a case that
// its caller could finish alone under an address-space limit is finished
// under every larger one. The caller of a stage asks for all the memory it
// needs before it starts a team, and a helper that finds no memory for its
// own room, or that the system refuses, leaves its shares to the others.
#pragma once

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <thread>

namespace unique {

// Helper threads of a run, at most: see helperCount() (processors.hpp).
constexpr int32_t mostHelpers = 8;

#if defined(__SANITIZE_THREAD__)
constexpr bool threadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool threadSanitizer = true;
#else
constexpr bool threadSanitizer = false;
#endif
#else
constexpr bool threadSanitizer = false;
#endif

// The helpers of a run: how many it may have, and those lent to the teams
// alive. Every team of a run takes its helpers from one Helpers, made once
// in main.
class Helpers {
public:
    // `count` helpers; of the threads a team asks the system for, `granted`
    // at most are started, as a system that refuses the rest would: the
    // tests reach the paths of refused threads through it.
    explicit Helpers(int32_t count, int32_t granted = mostHelpers)
        : most(std::clamp(count, 0, mostHelpers)), grant(std::clamp(granted, 0, mostHelpers))
    {
    }

    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    int32_t count() const { return most; }

private:
    friend class Team;

    // Up to `wanted` helpers not lent yet, now lent.
    int32_t lend(int32_t wanted)
    {
        const int32_t n = std::clamp(wanted, 0, most - lent);
        lent += n;
        return n;
    }
    void giveBack(int32_t n) { lent -= n; }

    int32_t most;
    int32_t grant;
    int32_t lent = 0;
};

// Up to `most` helper threads of a run, started at once and joined when the
// team goes, which take part in rounds of work: together() runs a job on the
// caller and on every helper and returns once all have done it; start() runs
// one on the helpers alone while the caller goes on, and finish() waits for
// it. A job is job(k, stop), k = 0 for the caller and 1 up for the helpers;
// a job that takes its work in shares takes no more once `stop` holds. A
// helper whose job throws bad_alloc ends its part of the round there.
class Team {
public:
    using Stop = std::atomic<bool>;

    Team(Helpers& helpers, int32_t most) : from(helpers), lent(helpers.lend(most)) { startThreads(); }

    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // Stops a round under way and waits for it; then the helpers end.
    ~Team()
    {
        finish();
        closing.store(true, std::memory_order_relaxed);
        generation.fetch_add(1, std::memory_order_release);
        generation.notify_all();
        joinThreads();
        from.giveBack(lent);
    }

    // The helpers started.
    int32_t size() const { return started; }

    // job on the caller and every helper, returning once all are done; the
    // caller does first() before its part. Where the caller throws, the
    // helpers are stopped and waited for, and then the exception goes on.
    template <class Job, class First> void together(Job& job, First&& first)
    {
        start(job);
        try {
            first();
            job(0, halt);
        } catch (...) {
            halt.store(true, std::memory_order_relaxed);
            finish();
            throw;
        }
        finish();
    }
    template <class Job> void together(Job& job)
    {
        together(job, [] {});
    }

    // job on every helper, while the caller goes on; one round at a time.
    template <class Job> void start(Job& job)
    {
        finish();
        halt.store(false, std::memory_order_relaxed);
        call = [](void* j, int32_t k, const Stop& stop) { (*static_cast<Job*>(j))(k, stop); };
        context = const_cast<void*>(static_cast<const void*>(&job));
        running.store(started, std::memory_order_relaxed);
        if (started > 0) {
            generation.fetch_add(1, std::memory_order_release);
            generation.notify_all();
        }
    }

    // Tells the round's helpers to take no more shares.
    void stop() { halt.store(true, std::memory_order_relaxed); }

    // Waits until the round's helpers are done, if one is under way.
    void finish()
    {
        for (int32_t spin = 0; spin < spins && running.load(std::memory_order_acquire) != 0; ++spin)
            pause();
        for (int32_t r = running.load(std::memory_order_acquire); r != 0; r = running.load(std::memory_order_acquire))
            running.wait(r, std::memory_order_acquire);
    }

private:
    // The stack of a helper, and the page below it left unmapped, so that a
    // thread that overflows it faults. Each job takes a few KiB; under
    // ThreadSanitizer a thread keeps some 900 KiB of its own there.
    static constexpr size_t stackBytes = size_t{threadSanitizer ? 4096 : 256} << 10, guardBytes = size_t{4} << 10;

    // The caller's wait for the helpers' end of a round looks a while, some
    // 2000 pauses, before it sleeps: a caller woken from its sleep for each
    // round of a case's values and ranges took, over a case of 10^7 values on
    // 15 processors, 87-103 ms to its end against 90-101, and of 2*10^6
    // values 24.3-28.1 against 24.9-27.6. Helpers that looked as long before
    // they slept, as the caller reads the input between rounds, took some
    // 20% of the run's CPU time there at 2*10^6 values.
    static constexpr int32_t spins = 2000;
    static void pause()
    {
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }

    // A helper's life: a round each time the generation moves, until the team
    // goes.
    void serve(int32_t k)
    {
        uint32_t seen = 0;
        for (;;) {
            generation.wait(seen, std::memory_order_acquire);
            seen = generation.load(std::memory_order_acquire);
            if (closing.load(std::memory_order_relaxed))
                return;
            try {
                call(context, k, halt);
            } catch (const std::bad_alloc&) {
            }
            if (running.fetch_sub(1, std::memory_order_acq_rel) == 1)
                running.notify_all();
        }
    }

    struct Seat {
        Team* team;
        int32_t k;
    };

#if defined(__linux__)
    // The stacks in one mapping, and each thread on its own; none where the
    // system refuses the mapping, and none past the first it refuses.
    void startThreads()
    {
        const int32_t wanted = std::min(lent, from.grant);
        if (wanted == 0)
            return;
        const size_t bytes = static_cast<size_t>(wanted) * (stackBytes + guardBytes);
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (m == MAP_FAILED)
            return;
        stacks = static_cast<char*>(m);
        stacksBytes = bytes;
        for (int32_t i = 0; i < wanted; ++i) {
            char* low = stacks + static_cast<size_t>(i) * (stackBytes + guardBytes);
            seats[static_cast<size_t>(i)] = {this, i + 1};
            pthread_attr_t attr;
            if (mprotect(low, guardBytes, PROT_NONE) != 0 || pthread_attr_init(&attr) != 0)
                break;
            const bool began = pthread_attr_setstack(&attr, low + guardBytes, stackBytes) == 0 &&
                               pthread_create(&threads[static_cast<size_t>(i)], &attr, &Team::run,
                                              &seats[static_cast<size_t>(i)]) == 0;
            pthread_attr_destroy(&attr);
            if (!began)
                break;
            ++started;
        }
    }

    static void* run(void* seat)
    {
        const Seat& s = *static_cast<Seat*>(seat);
        s.team->serve(s.k);
        return nullptr;
    }

    void joinThreads()
    {
        for (int32_t i = 0; i < started; ++i)
            pthread_join(threads[static_cast<size_t>(i)], nullptr);
        if (stacks != nullptr)
            munmap(stacks, stacksBytes);
    }

    std::array<pthread_t, mostHelpers> threads{};
    char* stacks = nullptr;
    size_t stacksBytes = 0;
#else
    // Threads of the standard library, with its stacks.
    void startThreads()
    {
        for (int32_t i = 0; i < std::min(lent, from.grant); ++i) {
            try {
                threads[static_cast<size_t>(i)] = std::thread(&Team::serve, this, i + 1);
            } catch (const std::exception&) {
                break;
            }
            ++started;
        }
    }

    void joinThreads()
    {
        for (int32_t i = 0; i < started; ++i)
            threads[static_cast<size_t>(i)].join();
    }

    std::array<std::thread, mostHelpers> threads;
#endif

    Helpers& from;
    int32_t lent;
    int32_t started = 0;
    std::array<Seat, mostHelpers> seats{};
    void (*call)(void*, int32_t, const Stop&) = nullptr;
    void* context = nullptr;
    Stop halt{false};
    std::atomic<bool> closing{false};
    std::atomic<uint32_t> generation{0};
    std::atomic<int32_t> running{0};
};

// Work in `count` shares, 0 up, each taken by one thread of a team: the next
// share not taken, or count once none is left or `stop` holds.
class Shares {
public:
    explicit Shares(size_t count) : total(count) {}

    size_t next(const Team::Stop& stop)
    {
        if (stop.load(std::memory_order_relaxed))
            return total;
        return std::min(taken.fetch_add(1, std::memory_order_relaxed), total);
    }

    size_t size() const { return total; }

private:
    size_t total;
    std::atomic<size_t> taken{0};
};

} // namespace unique
