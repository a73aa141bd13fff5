// Helper threads beside the solver's main thread, which alone reads and
// writes: the run's helpers, counted once in main (processors.hpp); teams
// of them, as large as the case's plan says, that live as long as a stage
// needs them; and the shares of work they take.
//
// A run's Helpers lends its helpers to the teams that ask, no more of them in
// all than it has, so that at most that many helper threads are alive at any
// moment. Each helper thread has a stack of its own, mapped when it starts
// and unmapped once it is joined: a helper takes no address space beyond its
// stack while it lives. Where the run's address space is bounded, a helper
// ends with its team, and takes none once its team is gone, so that a case
// that its caller could finish alone under an address-space limit is
// finished under every larger one; where it is not, the threads of a team
// that ends wait for the next team, until the case ends. The caller of a
// stage asks for all the memory it needs before it starts a team, and a
// helper that finds no memory for its own room, or that the system refuses,
// leaves its shares to the others. Teams start and end on the main thread
// alone.
#pragma once

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>
#endif
#include <sys/resource.h>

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

class Team;

namespace detail {

// One helper thread, on a stack of its own: once started, it serves the
// team it is seated at until that team ends, then waits to be seated again
// or told to end. Its room stays with the run's Helpers, which may start it
// again once it has ended.
class HelperThread {
public:
    HelperThread() = default;
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Starts the thread, waiting; false where the system refuses it.
    bool start();

    // Ends the thread, which waits unseated, and joins it: end() does both;
    // tellEnd() tells it, and join() then waits for it.
    void end()
    {
        tellEnd();
        join();
    }
    void tellEnd();
    void join();

    // Serve `team` as its helper k.
    void seat(Team* team, int32_t k)
    {
        at = team;
        index = k;
        turn.fetch_add(1);
        turn.notify_one();
    }

    // Waits until it has left the team it was seated at last, which it
    // touches no more.
    void awaitLeaving()
    {
        const uint32_t seat = turn.load(std::memory_order_relaxed);
        for (uint32_t l = left.load(std::memory_order_acquire); l != seat; l = left.load(std::memory_order_acquire))
            left.wait(l, std::memory_order_acquire);
    }

    bool alive() const { return live; }

private:
    void serve(uint32_t seen);

    // The stack of a helper, and the page below it left unmapped, so that a
    // thread that overflows it faults. Each job takes a few KiB; under
    // ThreadSanitizer a thread keeps some 900 KiB of its own there.
    static constexpr size_t stackBytes = size_t{threadSanitizer ? 4096 : 256} << 10, guardBytes = size_t{4} << 10;

    std::atomic<uint32_t> turn{0}; // moves at each seat, and at the end
    std::atomic<uint32_t> left{0}; // the seat it left last
    Team* at = nullptr;
    int32_t index = 0;
    bool ending = false;
    bool live = false;
#if defined(__linux__)
    static void* run(void* self);
    uint32_t from = 0; // the turn it starts at
    pthread_t thread{};
    char* stack = nullptr;
#else
    std::thread thread;
#endif
};

} // namespace detail

// The helpers of a run: how many it may have, those lent to the teams alive,
// and, where it keeps them, the threads that wait for a team. Every team of
// a run takes its helpers from one Helpers, made once in main.
class Helpers {
public:
    // `count` helpers; of the threads a team asks for, `granted` at most are
    // started, as a system that refuses the rest would: the tests reach the
    // paths of refused threads through it. Where `keep`, the threads of a
    // team that ends wait for the next one, until release().
    explicit Helpers(int32_t count, int32_t granted = mostHelpers, bool keep = false)
        : most(std::clamp(count, 0, mostHelpers)), grant(std::clamp(granted, 0, mostHelpers)), keeps(keep)
    {
    }

    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers() { release(); }

    int32_t count() const { return most; }

    // The threads that wait for a team end: all told first, so that they
    // wake and end at once, and then joined. Eight threads took the caller
    // some 0.2 ms so, and 0.6 ms told and joined one by one.
    void release()
    {
        for (detail::HelperThread& t : threads)
            if (waits(t))
                t.tellEnd();
        for (detail::HelperThread& t : threads)
            if (waits(t))
                t.join();
    }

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

    // A thread that waits for a team, or else one started; nullptr where
    // the system refuses it.
    detail::HelperThread* take()
    {
        detail::HelperThread* fresh = nullptr;
        for (detail::HelperThread& t : threads) {
            if (waits(t)) {
                mark(t, true);
                return &t;
            }
            if (!t.alive() && fresh == nullptr)
                fresh = &t;
        }
        if (fresh == nullptr || !fresh->start())
            return nullptr;
        mark(*fresh, true);
        return fresh;
    }

    // A thread whose team has ended: kept for the next team, or ended.
    void done(detail::HelperThread& t)
    {
        mark(t, false);
        if (!keeps)
            t.end();
    }

    size_t of(const detail::HelperThread& t) const { return static_cast<size_t>(&t - threads.data()); }
    bool seated(const detail::HelperThread& t) const { return inTeam[of(t)]; }
    bool waits(const detail::HelperThread& t) const { return t.alive() && !seated(t); }
    void mark(const detail::HelperThread& t, bool in) { inTeam[of(t)] = in; }

    int32_t most;
    int32_t grant;
    bool keeps;
    int32_t lent = 0;
    std::array<detail::HelperThread, mostHelpers> threads; // at most `most` of them alive
    std::array<bool, mostHelpers> inTeam{};
};

// Whether the threads of a team that ends may wait for the next one: where
// the run's address space, and the part of it that its data takes, are not
// bounded, so that their stacks refuse it nothing.
inline bool unboundedRoom()
{
    const auto unbounded = [](int resource) {
        rlimit r{};
        return getrlimit(resource, &r) == 0 && r.rlim_cur == RLIM_INFINITY;
    };
    return unbounded(RLIMIT_AS) && unbounded(RLIMIT_DATA);
}

// Up to `most` helper threads of a run, taken from it at once (those that
// wait for a team first, and started where none waits) and given back when
// the team goes, which take part in rounds of work: together() runs a job on the
// caller and on every helper and returns once all have done it; start() runs
// one on the helpers alone while the caller goes on, and finish() waits for
// it. A job is job(k, stop), k = 0 for the caller and 1 up for the helpers;
// a job that takes its work in shares takes no more once `stop` holds. A
// helper whose job throws bad_alloc ends its part of the round there.
class Team {
public:
    using Stop = std::atomic<bool>;

    Team(Helpers& helpers, int32_t most) : from(helpers), lent(helpers.lend(most))
    {
        for (int32_t k = 0; k < std::min(lent, from.grant); ++k) {
            detail::HelperThread* t = from.take();
            if (t == nullptr)
                break;
            threads[static_cast<size_t>(k)] = t;
            t->seat(this, k + 1);
            ++started;
        }
    }

    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // Stops a round under way and waits for it; then the helpers leave the
    // team, and go back to the run's Helpers.
    ~Team()
    {
        finish();
        closing.store(true, std::memory_order_relaxed);
        generation.fetch_add(1, std::memory_order_release);
        generation.notify_all();
        for (int32_t k = 0; k < started; ++k) {
            threads[static_cast<size_t>(k)]->awaitLeaving();
            from.done(*threads[static_cast<size_t>(k)]);
        }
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
    friend class detail::HelperThread;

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

    // A helper's part: a round each time the generation moves, until the
    // team goes.
    void serve(int32_t k)
    {
        uint32_t seen = 0;
        for (;;) {
            generation.wait(seen, std::memory_order_acquire);
            seen = generation.load(std::memory_order_acquire);
            if (closing.load(std::memory_order_relaxed))
                break;
            try {
                call(context, k, halt);
            } catch (const std::bad_alloc&) {
            }
            if (running.fetch_sub(1, std::memory_order_acq_rel) == 1)
                running.notify_all();
        }
    }

    Helpers& from;
    int32_t lent;
    int32_t started = 0;
    std::array<detail::HelperThread*, mostHelpers> threads{};
    void (*call)(void*, int32_t, const Stop&) = nullptr;
    void* context = nullptr;
    Stop halt{false};
    std::atomic<bool> closing{false};
    std::atomic<uint32_t> generation{0};
    std::atomic<int32_t> running{0};
};

namespace detail {

inline void HelperThread::tellEnd()
{
    ending = true;
    turn.fetch_add(1);
    turn.notify_one();
}

// The thread's life: each seat's team served, from the turn after `seen`,
// until it is told to end.
inline void HelperThread::serve(uint32_t seen)
{
    for (;;) {
        turn.wait(seen, std::memory_order_acquire);
        seen = turn.load(std::memory_order_acquire);
        if (ending)
            return;
        at->serve(index);
        // Sequentially consistent, as notify_one() then looks whether any
        // thread waits: a mere release store may still be on its way then,
        // so that the look finds none and the waiter, which saw the old
        // value, sleeps for good.
        left.store(seen);
        left.notify_one();
    }
}

#if defined(__linux__)
// The stack mapped with the guard page below it, and the thread on it; none
// where the system refuses either.
inline bool HelperThread::start()
{
    void* m = mmap(nullptr, stackBytes + guardBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                   -1, 0);
    if (m == MAP_FAILED)
        return false;
    stack = static_cast<char*>(m);
    ending = false;
    from = turn.load(std::memory_order_relaxed);
    pthread_attr_t attr;
    if (mprotect(stack, guardBytes, PROT_NONE) == 0 && pthread_attr_init(&attr) == 0) {
        live = pthread_attr_setstack(&attr, stack + guardBytes, stackBytes) == 0 &&
               pthread_create(&thread, &attr, &HelperThread::run, this) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!live)
        munmap(stack, stackBytes + guardBytes);
    return live;
}

inline void* HelperThread::run(void* self)
{
    auto* t = static_cast<HelperThread*>(self);
    t->serve(t->from);
    return nullptr;
}

inline void HelperThread::join()
{
    pthread_join(thread, nullptr);
    munmap(stack, stackBytes + guardBytes);
    live = false;
}
#else
// A thread of the standard library, with its stack.
inline bool HelperThread::start()
{
    ending = false;
    try {
        thread = std::thread(&HelperThread::serve, this, turn.load(std::memory_order_relaxed));
        live = true;
    } catch (const std::exception&) {
        live = false;
    }
    return live;
}

inline void HelperThread::join()
{
    thread.join();
    live = false;
}
#endif

} // namespace detail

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
