// Memory for the large arrays of a case, and fetching it ahead.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace unique {

// Arrays of 2 MiB or more start on a 2 MiB boundary and ask for huge pages,
// so that the scattered reads of the queries seldom miss the TLB; where the
// system has none, or refuses, they keep ordinary pages. Smaller arrays
// start on a cache line. No array is larger than the address space.
inline void* pages(size_t bytes)
{
    constexpr size_t huge = size_t{1} << 21;
    if (bytes > PTRDIFF_MAX / 2)
        throw std::bad_alloc();
    const size_t align = bytes >= huge ? huge : 64;
    const size_t rounded = (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, std::max(rounded, align));
    if (p == nullptr)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (align == huge)
        madvise(p, rounded, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#endif
    return p;
}

// pages() as an allocator, for arrays that grow.
template <class T> struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U> PageAllocator(const PageAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(pages(n * sizeof(T))); }
    void deallocate(T* p, size_t) { std::free(p); }
    bool operator==(const PageAllocator&) const = default;
};

template <class T> using Array = std::vector<T, PageAllocator<T>>;

// An array of n values from pages(), not initialized.
template <class T> class Pages {
public:
    explicit Pages(size_t n) : p(static_cast<T*>(pages(n * sizeof(T)))) {}
    T* get() const { return p.get(); }

private:
    struct Free {
        void operator()(T* q) const { std::free(q); }
    };
    std::unique_ptr<T[], Free> p;
};

// An array of n int32_t zeros. A large one is mapped afresh from the system,
// whose new pages read as zeros, so that pages no entry is written to are
// never touched; ordinary pages, as its entries are written far apart.
class Zeros {
public:
    explicit Zeros(size_t n) : bytes(n * sizeof(int32_t))
    {
        if (bytes >= mapFrom) {
            void* q = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (q == MAP_FAILED)
                throw std::bad_alloc();
            p = static_cast<int32_t*>(q);
        } else {
            p = static_cast<int32_t*>(pages(bytes));
            std::fill(p, p + n, 0);
        }
    }

    Zeros(const Zeros&) = delete;
    Zeros& operator=(const Zeros&) = delete;

    ~Zeros()
    {
        if (bytes >= mapFrom)
            munmap(p, bytes);
        else
            std::free(p);
    }

    int32_t* get() const { return p; }

private:
    static constexpr size_t mapFrom = size_t{1} << 20;
    size_t bytes;
    int32_t* p;
};

// Asks for the cache line that holds *p, to be read soon. Always inline: the
// compiler may take a call that only asks for lines as one without effect,
// and drop it.
[[gnu::always_inline]] inline void prefetch(const void* p)
{
    __builtin_prefetch(p);
}

} // namespace unique
