// Memory for the solver's arrays: where it comes from, the system or the C
// library's heap, and how it goes back.
#pragma once

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <span>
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
// it, as the slots (slots.hpp) are while X is linked and ranges answered.
enum class Reads { inOrder, atRandom };

// Arrays take huge pages from these many bytes: the slots, read at random,
// from 2^29 (from 2^26 values), and the rest from 2^31. A huge page saves
// misses of the TLB, whose walks under a virtual machine's nested paging
// cost the most; but where the host has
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
// alone. (Those runs held X apart from the values, 4 bytes a slot each.)
constexpr size_t hugeFrom = size_t{1} << 29;
constexpr size_t hugeInOrderFrom = size_t{1} << 31;

// Blocks of the heap from this many bytes are mapped by the C library each
// time, and unmapped when freed (settleHeap()).
constexpr size_t heapMapsFrom = size_t{128} << 10;

namespace detail {

// Blocks of heapMapsFrom to mapFrom bytes, in whole powers of two, that
// pages() gave and freePages() took back, kept for the next block of their
// size, at most `most` of them: mapped afresh, each page of such a block
// cost some 3.5 us to fault in, so that 183 cases of 2^16 + 1 values took
// 1.17 times as long as with their blocks kept. They go back to the system
// where a request finds no memory, and when giveBackKept() says.
class KeptBlocks {
public:
    static constexpr size_t most = 8;

    KeptBlocks() = default;
    KeptBlocks(const KeptBlocks&) = delete;
    KeptBlocks& operator=(const KeptBlocks&) = delete;
    ~KeptBlocks() { release(); }

    // A kept block of exactly `bytes`, or nullptr.
    void* take(size_t bytes)
    {
        const std::lock_guard<std::mutex> hold(lock);
        for (Block& b : blocks)
            if (b.start != nullptr && b.bytes == bytes)
                return std::exchange(b.start, nullptr);
        return nullptr;
    }

    // Keeps the block, or frees it where `most` are kept.
    void keep(void* p, size_t bytes)
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            for (Block& b : blocks)
                if (b.start == nullptr) {
                    b = {p, bytes};
                    return;
                }
        }
        std::free(p);
    }

    // Every block kept, back to the system.
    void release()
    {
        const std::lock_guard<std::mutex> hold(lock);
        for (Block& b : blocks)
            std::free(std::exchange(b.start, nullptr));
    }

private:
    struct Block {
        void* start = nullptr;
        size_t bytes = 0;
    };
    std::mutex lock;
    std::array<Block, most> blocks{};
};

inline KeptBlocks& keptBlocks()
{
    static KeptBlocks kept;
    return kept;
}

// The bytes that pages() takes for `bytes` below mapFrom: whole cache lines,
// and from heapMapsFrom whole powers of two, the sizes of the blocks kept.
constexpr size_t heapBytes(size_t bytes)
{
    return bytes >= heapMapsFrom ? std::bit_ceil(bytes) : std::max<size_t>((bytes + 63) / 64 * 64, 64);
}

} // namespace detail

// Room for an array of `bytes` read as `reads` tells: mapped() from mapFrom
// bytes, with huge pages from hugeFrom or hugeInOrderFrom bytes; otherwise
// from the heap on a cache line, a block kept where one fits. Where the
// system finds no memory, the blocks kept go back to it first.
inline void* pages(size_t bytes, Reads reads = Reads::inOrder)
{
    const auto attempt = [&]() -> void* {
        if (bytes >= mapFrom)
            return mapped(bytes, bytes >= (reads == Reads::atRandom ? hugeFrom : hugeInOrderFrom));
        const size_t n = detail::heapBytes(bytes);
        if (void* p = n >= heapMapsFrom ? detail::keptBlocks().take(n) : nullptr)
            return p;
        void* p = std::aligned_alloc(64, n);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    };
    try {
        return attempt();
    } catch (const std::bad_alloc&) {
        detail::keptBlocks().release();
        return attempt();
    }
}

// The blocks kept, back to the system.
inline void giveBackKept()
{
    detail::keptBlocks().release();
}

// Gives back what pages(bytes) or mapped(bytes, ...) gave.
inline void freePages(void* p, size_t bytes)
{
    if (bytes >= mapFrom)
        munmap(p, inHugePages(bytes));
    else if (const size_t n = detail::heapBytes(bytes); n >= heapMapsFrom)
        detail::keptBlocks().keep(p, n);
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
template <class Vector> void giveBack(Vector& a)
{
    Vector().swap(a);
}

// Bytes of an array, as whose pages are faulted in ahead of its writer.
struct Region {
    void* start;
    size_t bytes;
};

template <class T> Region regionOf(T* p, size_t n)
{
    return {p, n * sizeof(T)};
}

// An array of n values from pages(): mapped, or from the heap when small;
// not initialized.
template <class T> class Room {
public:
    explicit Room(size_t n, Reads reads = Reads::inOrder)
        : count(n), p(static_cast<T*>(pages(n * sizeof(T), reads)))
    {
    }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
    Room(Room&& o) noexcept : count(o.count), p(std::exchange(o.p, nullptr)) {}
    Room& operator=(Room&&) = delete;
    ~Room()
    {
        if (p != nullptr)
            freePages(p, count * sizeof(T));
    }

    T* get() const { return p; }
    size_t size() const { return count; }
    std::span<T> all() const { return {p, count}; }
    Region region() const { return regionOf(p, count); }

private:
    size_t count;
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

// The C library's heap, set once a run: one arena, which every thread
// shares, so that a helper thread that allocates takes no arena of its own
// (some 64 MiB of address space each, which refused cases that fit under an
// address-space limit); and blocks of 128 KiB or more mapped from the system
// and unmapped when freed, where its default raises that bound to the
// largest block freed, so that each case of 2 * 10^6 values after the first
// kept a few MB more of heap, some 12 MB by the fifth. Without that
// library, nothing is set.
inline void settleHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(heapMapsFrom));
#endif
}

} // namespace unique
