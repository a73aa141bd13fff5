// The pages of large arrays faulted in by helper threads ahead of the
// thread that writes them, and given back by them once the arrays are done.
#pragma once

#include "helpers.hpp"
#include "memory.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

namespace unique {

// Which of the run's helpers fault in the pages of a stage's arrays: as
// many as `helpers` for an array of `from` bytes or more, none for a
// smaller one, as the case's plan sets them.
struct FaultPlan {
    int32_t helpers = 0;
    size_t from = 0;

    int32_t teamFor(size_t bytes) const { return bytes >= from ? helpers : 0; }
};

// The pages of large mapped arrays faulted in by helper threads while the
// program writes them, each piece of 2 MiB by one call to the system, so
// that the writer seldom stops at a fault. A page faulted in afresh costs
// the most where the system, or the machine under it, has to find it memory
// first: under a host that takes freed memory back, some 4 ns a byte for one
// thread, where four threads at once fault in as much at some 1.7. Faulting
// in writes nothing: what the writer wrote stays.
//
// The regions are faulted in a piece at a time, the pieces at the same
// offset of every region in turn, each only once the writer has allowed it:
// up to `past` bytes past the offset that reached() last reported, from 0,
// or the whole of every region. With a team of no helpers, or on a system
// without the call, nothing is done: the writer's own writes fault each page
// in. Each region must stay mapped until the FaultAhead is gone, and its
// writer asks for no memory meanwhile.
class FaultAhead {
public:
    static constexpr size_t piece = hugePage;
    static constexpr size_t whole = std::numeric_limits<size_t>::max();

    // The regions faulted in by a team of up to `helpers` of the run's.
    FaultAhead(Helpers& run, int32_t helpers, std::initializer_list<Region> regions, size_t past = whole)
        : these(nonEmpty(regions)), pieces(piecesOf(these)), window(past), notifyFrom(past == whole ? whole : 0),
          allowed(past), team(run, these.empty() || !canFault ? 0 : helpers)
    {
        team.start(*this);
    }

    FaultAhead(const FaultAhead&) = delete;
    FaultAhead& operator=(const FaultAhead&) = delete;

    // Stops the helpers, which `team` then joins; the pieces not yet faulted
    // in are left to the writer.
    ~FaultAhead()
    {
        team.stop();
        allowed.store(whole);
        allowed.notify_all();
    }

    // The writer has written every region up to `bytes` from its start.
    [[gnu::always_inline]] void reached(size_t bytes)
    {
        if (bytes < notifyFrom) [[likely]]
            return;
        allowed.store(bytes + window);
        allowed.notify_all();
        notifyFrom = bytes + piece;
    }

    // A helper's work: the next piece not taken, once it is allowed, until
    // none is left, the FaultAhead is going, or the system has no such call.
    void operator()(int32_t, const Team::Stop& stop)
    {
        for (size_t k = pieces.next(stop); k < pieces.size(); k = pieces.next(stop)) {
            const size_t from = k / these.size() * piece;
            const Region& r = these[k % these.size()];
            if (from >= r.bytes)
                continue;
            const size_t to = std::min(from + piece, r.bytes);
            for (size_t a = allowed.load(); a < to && !stop.load(); a = allowed.load())
                allowed.wait(a);
            if (stop.load())
                return;
#ifdef MADV_POPULATE_WRITE
            if (madvise(static_cast<char*>(r.start) + from, to - from, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
                return; // a system without the call
#endif
        }
    }

private:
#ifdef MADV_POPULATE_WRITE
    static constexpr bool canFault = true;
#else
    static constexpr bool canFault = false;
#endif

    static std::vector<Region> nonEmpty(std::initializer_list<Region> regions)
    {
        std::vector<Region> kept;
        for (const Region& r : regions)
            if (r.bytes > 0)
                kept.push_back(r);
        return kept;
    }

    // A piece for each offset of the longest region, in every region.
    static size_t piecesOf(const std::vector<Region>& regions)
    {
        size_t longest = 0;
        for (const Region& r : regions)
            longest = std::max(longest, r.bytes);
        return (longest + piece - 1) / piece * regions.size();
    }

    std::vector<Region> these;
    Shares pieces;
    size_t window;
    size_t notifyFrom; // the writer's offset at which reached() next tells the helpers
    std::atomic<size_t> allowed;
    Team team; // last, so that it is joined first
};

// The pages of a large mapped array, which starts on a page, given back to
// the system by the caller and up to `helpers` of the run's helpers, each
// whole piece of 2 MiB by one call, before the array is unmapped, whose
// unmapping then takes only what is left: the system gives back the pages
// of one call one by one. On 15 processors the 80 MB of the slots of a case
// of 10^7 values took the main thread 6-8 ms to unmap alone, 4.2-5.0 ms with
// one helper giving their pages back, 3.3-3.8 with two or three and 2.8-3.0
// with eight; the 16 MB of a case of 2*10^6 values 1.1-2.0 ms against
// 0.7-0.9. Where the array holds no whole piece, the team has no helpers,
// or the system no such call, nothing is done: the unmapping gives every
// page back.
inline void givePagesBack(Helpers& run, int32_t helpers, Region r)
{
#ifdef MADV_DONTNEED
    if (r.bytes < FaultAhead::piece)
        return;
    Team team(run, helpers);
    if (team.size() == 0)
        return;
    Shares pieces(r.bytes / FaultAhead::piece);
    const auto drop = [&](int32_t, const Team::Stop& stop) {
        for (size_t k = pieces.next(stop); k < pieces.size(); k = pieces.next(stop))
            madvise(static_cast<char*>(r.start) + k * FaultAhead::piece, FaultAhead::piece, MADV_DONTNEED);
    };
    team.together(drop);
#else
    (void)run;
    (void)helpers;
    (void)r;
#endif
}

} // namespace unique
