// Memory for the large arrays of a case, and fetching it ahead.
#pragma once

#include "helpers.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace unique {

constexpr size_t hugePage = size_t{1} << 21;

// Arrays of this many bytes or more are mapped from the system one by one,
// and unmapped when they are freed, so that their memory goes back to the
// system at once, whatever the C library keeps for later; smaller ones come
// from the C library's heap, which keeps them for the next case.
constexpr size_t mapFrom = hugePage;

// The bytes of the whole huge pages that hold `bytes`.
constexpr size_t inHugePages(size_t bytes)
{
    return (bytes + hugePage - 1) / hugePage * hugePage;
}

// `bytes` of zeros mapped from the system on a 2 MiB boundary, the whole
// huge pages that hold them; asking for huge pages where `huge`, so that
// scattered reads seldom miss the TLB. Where the system has none, or
// refuses, they keep ordinary pages. No array is larger than the address
// space.
inline void* mapped(size_t bytes, bool huge)
{
    if (bytes > PTRDIFF_MAX / 2)
        throw std::bad_alloc();
    const size_t rounded = inHugePages(bytes);
    void* q = mmap(nullptr, rounded + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (q == MAP_FAILED)
        throw std::bad_alloc();
    // The mapping less what lies before the boundary and after the array.
    char* const at = static_cast<char*>(q);
    char* const start = at + (hugePage - reinterpret_cast<uintptr_t>(at) % hugePage) % hugePage;
    if (start > at)
        munmap(at, static_cast<size_t>(start - at));
    if (const size_t after = static_cast<size_t>(at + rounded + hugePage - (start + rounded)); after > 0)
        munmap(start + rounded, after);
#ifdef MADV_HUGEPAGE
    // Advice only: a refusal changes nothing. A huge page is resident whole
    // once touched, so the array's end past its last whole huge page keeps
    // ordinary pages: an array of 2^22 + 1 values would otherwise take 2 MiB
    // for its last one.
    if (const size_t whole = bytes / hugePage * hugePage; huge && whole > 0)
        madvise(start, whole, MADV_HUGEPAGE);
#endif
    return start;
}

// How an array is read once written: mostly in order, or at random all over
// it, as X and the block maxima are read while ranges are answered.
enum class Reads { inOrder, atRandom };

// Arrays take huge pages from these many bytes: X and the block maxima, read
// at random, from 2^28 (X from 2^26 values), and the rest from 2^31 (raw
// from 2^29 values). A huge page saves misses of the TLB, whose walks under
// a virtual machine's nested paging cost the most; but where the host has
// taken a free huge page back, as it does a few seconds after a process
// frees it, it costs some 6-11 ns a byte to fault in again, where a few MB
// of ordinary pages cost some 0.6. Measured on such a machine, with every
// array on ordinary pages, whole runs of cases of 10^7 values took
// 0.57-0.71 times as long as with huge pages each after a few idle seconds,
// and 1.04-1.15 times as long run back to back, each taking the huge pages
// the one before freed. Gigabytes of fresh memory cost some 1-4 ns a byte
// whatever their pages, and there the TLB decides: at 2^27 and 2^28 values
// huge pages for X alone took 0.7-0.9 times as long as ordinary pages, and
// 0.66-0.84 times as long as huge pages for every array of 2^28 bytes; at
// 2^30 huge pages for every array took 0.82-0.89 times as long as for X
// alone.
constexpr size_t hugeFrom = size_t{1} << 28;
constexpr size_t hugeInOrderFrom = size_t{1} << 31;

// Room for an array of `bytes` read as `reads` tells: mapped() from mapFrom
// bytes, with huge pages from hugeFrom or hugeInOrderFrom bytes; otherwise
// from the heap on a cache line.
inline void* pages(size_t bytes, Reads reads = Reads::inOrder)
{
    if (bytes >= mapFrom)
        return mapped(bytes, bytes >= (reads == Reads::atRandom ? hugeFrom : hugeInOrderFrom));
    void* p = std::aligned_alloc(64, std::max<size_t>((bytes + 63) / 64 * 64, 64));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// Gives back what pages(bytes) or mapped(bytes, ...) gave.
inline void freePages(void* p, size_t bytes)
{
    if (bytes >= mapFrom)
        munmap(p, inHugePages(bytes));
    else
        std::free(p);
}

// pages() as an allocator, for arrays that grow.
template <class T> struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U> PageAllocator(const PageAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(pages(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { freePages(p, n * sizeof(T)); }
    bool operator==(const PageAllocator&) const = default;
};

template <class T> using Array = std::vector<T, PageAllocator<T>>;

// An array's room given back to the system, or to the heap when it is small.
template <class T> void giveBack(Array<T>& a)
{
    Array<T>().swap(a);
}

// Bytes of a mapped array to fault in ahead of its writer.
struct Region {
    void* start;
    size_t bytes;
};

template <class T> Region regionOf(T* p, size_t n)
{
    return {p, n * sizeof(T)};
}

// An array of n values from pages(), not initialized.
template <class T> class Pages {
public:
    explicit Pages(size_t n, Reads reads = Reads::inOrder)
        : bytes(n * sizeof(T)), p(static_cast<T*>(pages(bytes, reads)))
    {
    }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;
    Pages(Pages&& o) noexcept : bytes(o.bytes), p(std::exchange(o.p, nullptr)) {}
    Pages& operator=(Pages&&) = delete;
    ~Pages()
    {
        if (p != nullptr)
            freePages(p, bytes);
    }

    T* get() const { return p; }
    Region region() const { return {p, bytes}; }

private:
    size_t bytes;
    T* p;
};

// An array of n int32_t zeros. A large one is mapped afresh, whose new pages
// read as zeros, so that pages no entry is written to are never touched;
// ordinary pages, as its entries are written far apart.
class Zeros {
public:
    explicit Zeros(size_t n) : bytes(n * sizeof(int32_t))
    {
        if (bytes >= mapFrom) {
            p = static_cast<int32_t*>(mapped(bytes, false));
        } else {
            p = static_cast<int32_t*>(pages(bytes));
            std::fill(p, p + n, 0);
        }
    }

    Zeros(const Zeros&) = delete;
    Zeros& operator=(const Zeros&) = delete;
    ~Zeros() { freePages(p, bytes); }

    int32_t* get() const { return p; }

private:
    size_t bytes;
    int32_t* p;
};

// Arrays of this many bytes or more have their pages faulted in ahead of
// their writer by helper threads, where the processors allow them: run
// back to back, cases of 2 * 10^6 values took 0.96-1.00 times as long as
// without, of 10^7 values 0.95-0.97 times; after a few idle seconds, cases
// of 2^26 values 0.77 times as long, and the largest case 0.68.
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
// mapped until the FaultAhead is gone.
class FaultAhead {
public:
    static constexpr size_t piece = hugePage;
    static constexpr size_t whole = std::numeric_limits<size_t>::max();

    FaultAhead(std::initializer_list<Region> regions, size_t past = whole, int32_t helpers = chosenHelpers())
        : these(large(regions)), window(past), notifyFrom(past == whole ? whole : 0), allowed(past),
          helping(these.empty() || !canFault ? 0 : helpers, &FaultAhead::help, this)
    {
    }

    FaultAhead(const FaultAhead&) = delete;
    FaultAhead& operator=(const FaultAhead&) = delete;

    // Stops the helpers, which `helping` then joins; the pieces not yet
    // faulted in are left to the writer.
    ~FaultAhead()
    {
        stopped.store(true);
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

    // A helper's work: the next piece not taken, once it is allowed, until
    // none is left, the FaultAhead is going, or the system has no such call.
    void help(int32_t)
    {
        size_t longest = 0;
        for (const Region& r : these)
            longest = std::max(longest, r.bytes);
        for (;;) {
            const size_t k = next.fetch_add(1, std::memory_order_relaxed);
            const size_t from = k / these.size() * piece;
            const Region& r = these[k % these.size()];
            if (from >= longest)
                return;
            if (from >= r.bytes)
                continue;
            const size_t to = std::min(from + piece, r.bytes);
            for (size_t a = allowed.load(); a < to && !stopped.load(); a = allowed.load())
                allowed.wait(a);
            if (stopped.load())
                return;
#ifdef MADV_POPULATE_WRITE
            if (madvise(static_cast<char*>(r.start) + from, to - from, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
                return; // a system without the call
#endif
        }
    }

    std::vector<Region> these;
    size_t window;
    size_t notifyFrom; // the writer's offset at which reached() next tells the helpers
    std::atomic<size_t> allowed;
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};
    HelperThreads helping; // last, so that it is joined first
};

// Asks for the cache line that holds *p, to be read soon. Always inline: the
// compiler may take a call that only asks for lines as one without effect,
// and drop it.
[[gnu::always_inline]] inline void prefetch(const void* p)
{
    __builtin_prefetch(p);
}

} // namespace unique
