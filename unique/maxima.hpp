// The maxima of X over ranges of slots.
//
// X is read a block of 16 slots, one cache line, at a time: a range reads the
// blocks of its two ends, and the maxima of the blocks between them come from
// the block maxima, their maxima from the start and to the end of each
// superblock of 64 blocks, and a sparse table over the superblocks. So a
// range reads a handful of cache lines, whatever its width.
#pragma once

#include "memory.hpp"
#include "previous.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

constexpr int32_t span = 64; // blocks in a superblock

inline int32_t max(int32_t a, int32_t b)
{
    return b < a ? a : b;
}

// The maximum of p[i] over the i < n with lo <= i <= hi, 0 for none; masks
// stand in for branches, so that the compiler uses vector lanes.
template <int32_t n> [[gnu::always_inline]] inline int32_t maxOf(const int32_t* p, int32_t lo, int32_t hi)
{
    const uint32_t width = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const bool inside = static_cast<uint32_t>(i) - static_cast<uint32_t>(lo) <= width;
        m = max(m, p[i] & -static_cast<int32_t>(inside));
    }
    return m;
}

// Where a reversed range a..b with a > 0 parts, b below 0 counting as 0:
// the start of the widest aligned block that holds a and not b.
inline int32_t split(int32_t a, int32_t b)
{
    const auto h = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(a ^ max(b, 0)))) - 1;
    return a >> h << h;
}

// The maximum of X over a range a..b of slots that reaches past the stored
// slots, where each slot i counts as X = i, as every later filler slot has,
// so that it lies at b; or over a reversed one, which reads X on either
// side of where it parts, and slot 0 when a is 0.
inline int32_t maxBeyond(const int32_t* X, int32_t stored, int32_t a, int32_t b)
{
    if (a <= b)
        return b;
    if (a == 0)
        return X[0];
    const int32_t z = split(a, b);
    const auto x = [&](int32_t i) { return i < stored ? X[i] : i; };
    return max(x(z - 1), x(z));
}

// maxOf over a block of X and over a superblock's block maxima, built for
// any processor, and on x86-64 also for those with AVX2, whose wider lanes
// halve the time.
struct Kernels {
    int32_t (*inBlock)(const int32_t*, int32_t, int32_t);
    int32_t (*inSpan)(const int32_t*, int32_t, int32_t);
};

inline int32_t inBlockBase(const int32_t* p, int32_t lo, int32_t hi)
{
    return maxOf<block>(p, lo, hi);
}
inline int32_t inSpanBase(const int32_t* p, int32_t lo, int32_t hi)
{
    return maxOf<span>(p, lo, hi);
}
#if defined(__x86_64__) && !UNIQUE_BASE_ISA
[[gnu::target("avx2")]] inline int32_t inBlockWide(const int32_t* p, int32_t lo, int32_t hi)
{
    return maxOf<block>(p, lo, hi);
}
[[gnu::target("avx2")]] inline int32_t inSpanWide(const int32_t* p, int32_t lo, int32_t hi)
{
    return maxOf<span>(p, lo, hi);
}
#endif

// The kernels this processor runs; built with UNIQUE_BASE_ISA=1, always
// those for any processor, so that the tests run them too.
inline Kernels kernels()
{
#if defined(__x86_64__) && !UNIQUE_BASE_ISA
    if (__builtin_cpu_supports("avx2"))
        return {inBlockWide, inSpanWide};
#endif
    return {inBlockBase, inSpanBase};
}

// A sparse table of maxima over an array of `size` entries: row w holds at i
// the maximum of the 2^w entries from entry i, so that the maximum of any run
// of entries is that of two overlapping runs of 2^w.
class SparseMax {
public:
    SparseMax(const int32_t* entries, int32_t n)
        : size(n), rows(static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(n)))),
          t(static_cast<size_t>(rows) * static_cast<size_t>(n))
    {
        std::copy(entries, entries + size, t.begin());
        for (int32_t w = 1; w < rows; ++w)
            for (int32_t i = 0; i + (1 << w) <= size; ++i)
                t[index(w, i)] = max(t[index(w - 1, i)], t[index(w - 1, i + (1 << (w - 1)))]);
    }

    // The maximum of entries i..j-1, for i < j.
    int32_t over(int32_t i, int32_t j) const
    {
        const auto [x, y] = halves(i, j);
        return max(t[x], t[y]);
    }

    // Asks for the two entries that over(i, j) reads; inline like fetch().
    [[gnu::always_inline]] void fetch(int32_t i, int32_t j) const
    {
        const auto [x, y] = halves(i, j);
        __builtin_prefetch(&t[x]);
        __builtin_prefetch(&t[y]);
    }

private:
    size_t index(int32_t w, int32_t i) const
    {
        return static_cast<size_t>(w) * static_cast<size_t>(size) + static_cast<size_t>(i);
    }

    // The entries of the two runs of 2^w that cover entries i..j-1.
    [[gnu::always_inline]] std::pair<size_t, size_t> halves(int32_t i, int32_t j) const
    {
        const auto w = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(j - i))) - 1;
        return {index(w, i), index(w, j - (1 << w))};
    }

    int32_t size;
    int32_t rows;
    Array<int32_t> t;
};

// What the maximum of X over a range a..b reads, worked out once for fetching
// and for answering. A range within one block reads that block of X; a wider
// one reads the blocks of its ends and the maxima of the blocks l..r-1 between
// them: from one line of block maxima when they stand in one, from the block
// maxima of their superblock when they lie in one, and otherwise from the
// maxima of the end of superblock L and of the start of superblock R, and
// from the sparse table for the superblocks strictly between. A range that
// reaches past the stored slots has its maximum at its end and reads nothing.
// A reversed range reads X on either side of slot z.
struct Plan {
    enum Kind : int32_t { reversed, pastStored, inBlock, twoBlocks, inLine, inSpan, acrossSpans };
    Kind kind;
    int32_t a, b;
    int32_t first, second; // blocks of a and b
    int32_t l, r;          // blocks strictly between them
    int32_t L, R;          // superblocks of blocks l and r - 1
    int32_t z;
};

// The maxima of X over ranges of slots, built from X: the maxima of X over
// each block, and within each superblock of `span` blocks the maxima from
// its start up to each block and from each block to its end; a sparse table
// over the superblocks' maxima. Block maxima stand in whole superblocks,
// zeros past the last block. X must outlive it.
class Maxima {
public:
    Maxima(const int32_t* slots, int32_t count, Kernels with)
        : X(slots), stored(count), run(with), blocks((stored + block - 1) / block), supers((blocks + span - 1) / span),
          ofBlocks(3 * static_cast<size_t>(supers) * span + static_cast<size_t>(supers)), blockTop(ofBlocks.get()),
          fromStart(blockTop + supers * span), toEnd(fromStart + supers * span), superTop(toEnd + supers * span),
          spans(tops(), supers > 2 ? supers : 0) // only a range across three superblocks or more reads it
    {
    }

    // The plan of the range of slots a..b. A start below 0 counts as 0; an
    // end below 0 gives a reversed range. Ends past the last slot act as the
    // last slot.
    [[gnu::always_inline]] Plan plan(int32_t a, int32_t b) const
    {
        Plan q{Plan::reversed, a, b, a / block, max(b, 0) / block, 0, 0, 0, 0, 0};
        if (a > b) {
            if (a > 0)
                q.z = split(a, b);
            return q;
        }
        if (b >= stored) {
            q.kind = Plan::pastStored;
            return q;
        }
        q.l = q.first + 1;
        q.r = q.second;
        q.L = q.l / span;
        q.R = (q.r - 1) / span;
        q.kind = q.first == q.second                ? Plan::inBlock
                 : q.l == q.r                       ? Plan::twoBlocks
                 : q.l / block == (q.r - 1) / block ? Plan::inLine
                 : q.L == q.R                       ? Plan::inSpan
                                                    : Plan::acrossSpans;
        return q;
    }

    // Asks for the memory that the plan reads.
    [[gnu::always_inline]] void fetch(const Plan& q) const
    {
        switch (q.kind) {
        case Plan::reversed:
            ::fetch(&X[std::min(max(q.z - 1, 0), stored - 1)]);
            ::fetch(&X[std::min(q.z, stored - 1)]);
            return;
        case Plan::pastStored:
            return;
        case Plan::inBlock:
            ::fetch(X + q.first * block);
            return;
        case Plan::twoBlocks:
            ::fetch(X + q.first * block);
            ::fetch(X + q.second * block);
            return;
        case Plan::inLine:
        case Plan::inSpan:
        case Plan::acrossSpans:
            ::fetch(X + q.second * block); // a's block is read only when needed
            break;
        }
        if (q.kind == Plan::inLine || q.kind == Plan::inSpan) {
            for (int32_t k = q.l & -block; k < q.r; k += block)
                ::fetch(&blockTop[k]);
        } else if (q.kind == Plan::acrossSpans) {
            ::fetch(&toEnd[q.l]);
            ::fetch(&fromStart[q.r - 1]);
            if (q.L + 1 < q.R)
                spans.fetch(q.L + 1, q.R);
        }
    }

    // The maximum of X over the plan's range; past the stored slots each
    // slot i counts as X = i, as every later filler slot has.
    [[gnu::always_inline]] int32_t over(const Plan& q) const
    {
        if (q.kind == Plan::reversed || q.kind == Plan::pastStored)
            return maxBeyond(X, stored, q.a, q.b);
        if (q.kind == Plan::inBlock)
            return run.inBlock(X + q.first * block, q.a % block, q.b % block);
        int32_t m = run.inBlock(X + q.second * block, 0, q.b % block);
        switch (q.kind) {
        case Plan::inLine:
            m = max(m, run.inBlock(blockTop + (q.l & -block), q.l % block, (q.r - 1) % block));
            break;
        case Plan::inSpan:
            m = max(m, run.inSpan(blockTop + q.L * span, q.l % span, (q.r - 1) % span));
            break;
        case Plan::acrossSpans:
            m = max(max(m, max(toEnd[q.l], fromStart[q.r - 1])), q.L + 1 < q.R ? spans.over(q.L + 1, q.R) : 0);
            break;
        default:
            break;
        }
        // X[i] <= i, so a's block can raise m only while m is below the end
        // of that block; a wide range seldom reads it.
        if (m < (q.first + 1) * block)
            m = max(m, run.inBlock(X + q.first * block, q.a % block, block - 1));
        return m;
    }

private:
    // The block tables, filled; the superblocks' maxima, for the sparse table.
    const int32_t* tops()
    {
        for (int32_t k = 0; k < blocks; ++k)
            blockTop[k] = run.inBlock(X + k * block, 0, block - 1);
        std::fill(blockTop + blocks, blockTop + supers * span, 0);
        for (int32_t t = 0; t < supers; ++t) {
            const int32_t first = t * span, last = std::min(first + span, blocks) - 1;
            fromStart[first] = blockTop[first];
            for (int32_t k = first + 1; k <= last; ++k)
                fromStart[k] = max(fromStart[k - 1], blockTop[k]);
            toEnd[last] = blockTop[last];
            for (int32_t k = last - 1; k >= first; --k)
                toEnd[k] = max(toEnd[k + 1], blockTop[k]);
            superTop[t] = fromStart[last];
        }
        return superTop;
    }

    const int32_t* X;
    int32_t stored;
    Kernels run;
    int32_t blocks, supers;
    Pages<int32_t> ofBlocks;
    int32_t* blockTop;
    int32_t* fromStart;
    int32_t* toEnd;
    int32_t* superTop;
    SparseMax spans;
};
