// A sparse table of maxima, whose room is kept from one build to the next.
#pragma once

#include "layout.hpp"
#include "max.hpp"
#include "memory.hpp"
#include "prefetch.hpp"

#include <bit>
#include <cstdint>
#include <span>

namespace unique {

// Over an array of n entries, row w holds at i the maximum of the 2^w entries
// from entry i, so that the maximum of any run of entries is that of two
// overlapping runs of 2^w. The rows stand a whole number of cache lines
// apart, so that they do not alias in the cache.
class SparseTable {
public:
    // Row 0, room for n entries, which the caller fills before build().
    std::span<int32_t> base(int32_t n)
    {
        size = n;
        rows = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(n)));
        stride = inWholeBlocks(n);
        const size_t room = static_cast<size_t>(rows) * static_cast<size_t>(stride);
        if (t.size() < room)
            t.resize(room);
        return {t.data(), static_cast<size_t>(n)};
    }

    // The rows above row 0.
    void build()
    {
        for (int32_t w = 1; w < rows; ++w) {
            const int32_t* __restrict from = row(w - 1);
            int32_t* __restrict to = row(w);
            for (int32_t i = 0, half = 1 << (w - 1); i + 2 * half <= size; ++i)
                to[i] = max(from[i], from[i + half]);
        }
    }

    const int32_t* entries() const { return t.data(); }

    // The maximum of entries i..j-1, for i < j.
    int32_t over(int32_t i, int32_t j) const
    {
        const int32_t w = widthOf(i, j);
        return max(row(w)[i], row(w)[j - (1 << w)]);
    }

    // Asks for the two entries that over(i, j) reads.
    [[gnu::always_inline]] void prefetch(int32_t i, int32_t j) const
    {
        const int32_t w = widthOf(i, j);
        unique::prefetch(&row(w)[i]);
        unique::prefetch(&row(w)[j - (1 << w)]);
    }

private:
    static int32_t widthOf(int32_t i, int32_t j)
    {
        return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(j - i))) - 1;
    }

    int32_t* row(int32_t w) { return t.data() + static_cast<size_t>(w) * static_cast<size_t>(stride); }
    const int32_t* row(int32_t w) const { return t.data() + static_cast<size_t>(w) * static_cast<size_t>(stride); }

    int32_t size = 0;
    int32_t rows = 0;
    int32_t stride = 0;
    Array<int32_t> t;
};

} // namespace unique
