// The pages of large arrays faulted in by helper threads ahead of the
// thread that writes them.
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

// Arrays of this many bytes or more have their pages faulted in ahead of
// their writer by helper threads, where the run has them: run back to back,
// cases of 2 * 10^6 values took 0.96-1.00 times as long as without, of 10^7
// values 0.95-0.97 times; after a few idle seconds, cases of 2^26 values
// 0.77 times as long, and the largest case 0.68.
constexpr size_t faultAheadFrom = size_t{1} << 22;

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
// or the whole of every region. With no helpers, or on a system without
// the call, nothing is done: the writer's own writes fault each page in, as
// they do in regions smaller than faultAheadFrom. Each region must stay
// mapped until the FaultAhead is gone, and its writer asks for no memory
// meanwhile.
class FaultAhead {
public:
    static constexpr size_t piece = hugePage;
    static constexpr size_t whole = std::numeric_limits<size_t>::max();

    FaultAhead(Helpers& helpers, std::initializer_list<Region> regions, size_t past = whole)
        : these(large(regions)), pieces(piecesOf(these)), window(past), notifyFrom(past == whole ? whole : 0),
          allowed(past), team(helpers, these.empty() || !canFault ? 0 : helpers.count())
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

    // The regions of faultAheadFrom bytes or more.
    static std::vector<Region> large(std::initializer_list<Region> regions)
    {
        std::vector<Region> kept;
        for (const Region& r : regions)
            if (r.bytes >= faultAheadFrom)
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
    Pieces pieces;
    size_t window;
    size_t notifyFrom; // the writer's offset at which reached() next tells the helpers
    std::atomic<size_t> allowed;
    Team team; // last, so that it is joined first
};

} // namespace unique
