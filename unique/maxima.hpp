// The maxima of X over ranges of slots, by two structures behind one
// interface (RangeMaximum): a sparse table over X, for a case that fits in
// the cache, and block maxima, for the rest.
//
// Block maxima read X a block of 16 slots, one cache line, at a time: a range
// reads the blocks of its two ends, and the maxima of the blocks between them
// come from the block maxima, their maxima from the start and to the end of
// each superblock of 64 blocks, and a sparse table over the superblocks. So a
// range reads a handful of cache lines, whatever its width.
//
// Both take the maximum of a range that reaches past the stored slots, or of
// a reversed one, from maxBeyond().
#pragma once

#include "faults.hpp"
#include "helpers.hpp"
#include "kernels.hpp"
#include "layout.hpp"
#include "max.hpp"
#include "memory.hpp"
#include "prefetch.hpp"
#include "slots.hpp"
#include "sparse.hpp"

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <span>

namespace unique {

// The maxima of X over ranges of slots a..b, as both ways of answering take
// them: a plan of what the range reads, worked out once and holding the
// range's start a, memory asked for ahead of the maximum, and the maximum. An
// end below 0 gives a reversed range, and ends past the last slot act as the
// last slot.
template <class T>
concept RangeMaximum = requires(const T& maxima, const typename T::Plan& q, int32_t a, int32_t b) {
    { maxima.plan(a, b) } -> std::same_as<typename T::Plan>;
    { q.a } -> std::convertible_to<int32_t>;
    maxima.prefetch(q);
    { maxima.over(q) } -> std::same_as<int32_t>;
};

// Where a reversed range a..b with a > 0 parts, b below 0 counting as 0:
// the start of the widest aligned block that holds a and not b.
inline int32_t split(int32_t a, int32_t b)
{
    const auto h = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(a ^ max(b, 0)))) - 1;
    return a >> h << h;
}

// The maximum of X over a range a..b of slots that reaches past the stored
// slots, which lies at b (slots.hpp); or over a reversed one, which reads X
// on either side of where it parts, and slot 0 when a is 0.
inline int32_t maxBeyond(const int32_t* X, int32_t stored, int32_t a, int32_t b)
{
    if (a <= b)
        return xPastStored(b);
    if (a == 0)
        return X[0];
    const int32_t z = split(a, b);
    const auto x = [&](int32_t i) { return i < stored ? X[i] : xPastStored(i); };
    return max(x(z - 1), x(z));
}

// The maxima of X over ranges of a case that fits in the cache: a sparse
// table whose row 0 is X itself, in memory kept from case to case. A range
// reads two entries, and needs no plan beyond its ends.
class SparseMaxima {
public:
    struct Plan {
        int32_t a, b;
    };

    // Room for X over `stored` slots, which the caller fills before build().
    std::span<int32_t> slots(size_t stored)
    {
        count = static_cast<int32_t>(stored);
        return table.base(count);
    }

    void build() { table.build(); }

    Plan plan(int32_t a, int32_t b) const { return {a, b}; }
    void prefetch(const Plan&) const {}

    int32_t over(const Plan& q) const
    {
        if (q.a <= q.b && q.b < count) [[likely]]
            return table.over(q.a, q.b + 1);
        return maxBeyond(table.entries(), count, q.a, q.b);
    }

private:
    SparseTable table;
    int32_t count = 0;
};

// Of a slot, or of a block, i >= 0: the block, or superblock, that holds
// it, and its place there, taken unsigned, as a signed division would spend
// instructions on a sign that is never there.
constexpr int32_t ofBlock(int32_t i) { return static_cast<int32_t>(static_cast<uint32_t>(i) / block); }
constexpr int32_t inBlockAt(int32_t i) { return static_cast<int32_t>(static_cast<uint32_t>(i) % block); }
constexpr int32_t ofSuperblock(int32_t k) { return static_cast<int32_t>(static_cast<uint32_t>(k) / superblock); }
constexpr int32_t inSuperblockAt(int32_t k) { return static_cast<int32_t>(static_cast<uint32_t>(k) % superblock); }

// What the maximum of X over a range a..b reads, worked out once for fetching
// and for answering. A range within one block reads that block of X; a wider
// one reads the blocks of its ends and the maxima of the blocks l..r-1 between
// them: from one line of block maxima when they stand in one, from the block
// maxima of their superblock when they lie in one, and otherwise from the
// maxima of the end of superblock L and of the start of superblock R, and
// from the sparse table for the superblocks strictly between. A range that
// reaches past the stored slots has its maximum at its end and reads nothing.
// A reversed range reads X on either side of slot z.
struct BlockPlan {
    enum Kind : int32_t { reversed, pastStored, inBlock, twoBlocks, inLine, inSuperblock, acrossSuperblocks };
    Kind kind;
    int32_t a, b;
    int32_t first, second; // blocks of a and b
    int32_t l, r;          // blocks strictly between them
    int32_t L, R;          // superblocks of blocks l and r - 1
    int32_t z;
};

// The maxima of X over ranges of a case too large for the cache, built from
// X: the maxima of X over each block, and within each superblock the maxima
// from its start up to each block and from each block to its end; a sparse
// table over the superblocks' maxima. Block maxima stand in whole
// superblocks, zeros past the last block. X, whose blocks past the stored
// slots hold zeros (slots.hpp), must outlive it. The kernels compute the
// maxima within a block and within a superblock; helpers fault in the pages
// of the block tables as they are written.
class BlockMaxima {
public:
    using Plan = BlockPlan;

    BlockMaxima(const int32_t* slots, int32_t count, BlockKernels with, Helpers& helpers)
        : X(slots), stored(count), kernels(with), blocks(blocksOf(stored)),
          supers((blocks + superblock - 1) / superblock),
          ofBlocks(3 * static_cast<size_t>(supers) * superblock, Reads::atRandom), blockTop(ofBlocks.get()),
          fromStart(blockTop + supers * superblock), toEnd(fromStart + supers * superblock)
    {
        // Only a range across three superblocks or more reads the table over
        // the superblocks.
        const std::span<int32_t> tops = supers > 2 ? acrossSupers.base(supers) : std::span<int32_t>();
        {
            const FaultAhead ahead(helpers, {ofBlocks.region()});
            fillBlockTables();
        }
        // A superblock's maximum is the one from its start to its last block.
        for (size_t t = 0; t < tops.size(); ++t)
            tops[t] = fromStart[std::min((static_cast<int32_t>(t) + 1) * superblock, blocks) - 1];
        if (!tops.empty())
            acrossSupers.build();
    }

    BlockMaxima(const BlockMaxima&) = delete;
    BlockMaxima& operator=(const BlockMaxima&) = delete;

    // The plan of the range of slots a..b. A start below 0 counts as 0; an
    // end below 0 gives a reversed range. Ends past the last slot act as the
    // last slot.
    [[gnu::always_inline]] Plan plan(int32_t a, int32_t b) const
    {
        Plan q{Plan::reversed, a, b, ofBlock(a), ofBlock(max(b, 0)), 0, 0, 0, 0, 0};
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
        q.L = ofSuperblock(q.l);
        q.R = ofSuperblock(q.r - 1);
        q.kind = q.first == q.second                ? Plan::inBlock
                 : q.l == q.r                       ? Plan::twoBlocks
                 : ofBlock(q.l) == ofBlock(q.r - 1) ? Plan::inLine
                 : q.L == q.R                       ? Plan::inSuperblock
                                                    : Plan::acrossSuperblocks;
        return q;
    }

    // Asks for the memory that the plan reads.
    [[gnu::always_inline]] void prefetch(const Plan& q) const
    {
        switch (q.kind) {
        case Plan::reversed:
            unique::prefetch(&X[std::min(max(q.z - 1, 0), stored - 1)]);
            unique::prefetch(&X[std::min(q.z, stored - 1)]);
            return;
        case Plan::pastStored:
            return;
        case Plan::inBlock:
            unique::prefetch(X + q.first * block);
            return;
        case Plan::twoBlocks:
            unique::prefetch(X + q.first * block);
            unique::prefetch(X + q.second * block);
            return;
        case Plan::inLine:
        case Plan::inSuperblock:
        case Plan::acrossSuperblocks:
            unique::prefetch(X + q.second * block); // a's block is read only when needed
            break;
        }
        if (q.kind == Plan::inLine || q.kind == Plan::inSuperblock) {
            for (int32_t k = q.l & -block; k < q.r; k += block)
                unique::prefetch(&blockTop[k]);
        } else if (q.kind == Plan::acrossSuperblocks) {
            unique::prefetch(&toEnd[q.l]);
            unique::prefetch(&fromStart[q.r - 1]);
            if (q.L + 1 < q.R)
                acrossSupers.prefetch(q.L + 1, q.R);
        }
    }

    // The maximum of X over the plan's range; past the stored slots each
    // slot i counts as X = i, as every later filler slot has.
    [[gnu::always_inline]] int32_t over(const Plan& q) const
    {
        if (q.kind == Plan::reversed || q.kind == Plan::pastStored)
            return maxBeyond(X, stored, q.a, q.b);
        if (q.kind == Plan::inBlock)
            return kernels.inBlock(X + q.first * block, inBlockAt(q.a), inBlockAt(q.b));
        int32_t m = kernels.inBlock(X + q.second * block, 0, inBlockAt(q.b));
        switch (q.kind) {
        case Plan::inLine:
            m = max(m, kernels.inBlock(blockTop + (q.l & -block), inBlockAt(q.l), inBlockAt(q.r - 1)));
            break;
        case Plan::inSuperblock:
            m = max(m, kernels.inSuperblock(blockTop + q.L * superblock, inSuperblockAt(q.l),
                                                inSuperblockAt(q.r - 1)));
            break;
        case Plan::acrossSuperblocks:
            m = max(max(m, max(toEnd[q.l], fromStart[q.r - 1])), q.L + 1 < q.R ? acrossSupers.over(q.L + 1, q.R) : 0);
            break;
        default:
            break;
        }
        // X[i] <= i, so a's block can raise m only while m is below the end
        // of that block; a wide range seldom reads it.
        if (m < (q.first + 1) * block)
            m = max(m, kernels.inBlock(X + q.first * block, inBlockAt(q.a), block - 1));
        return m;
    }

private:
    // The block tables.
    void fillBlockTables()
    {
        for (int32_t k = 0; k < blocks; ++k)
            blockTop[k] = kernels.inBlock(X + k * block, 0, block - 1);
        std::fill(blockTop + blocks, blockTop + supers * superblock, 0);
        for (int32_t t = 0; t < supers; ++t) {
            const int32_t first = t * superblock, last = std::min(first + superblock, blocks) - 1;
            fromStart[first] = blockTop[first];
            for (int32_t k = first + 1; k <= last; ++k)
                fromStart[k] = max(fromStart[k - 1], blockTop[k]);
            toEnd[last] = blockTop[last];
            for (int32_t k = last - 1; k >= first; --k)
                toEnd[k] = max(toEnd[k + 1], blockTop[k]);
        }
    }

    const int32_t* X;
    int32_t stored;
    BlockKernels kernels;
    int32_t blocks, supers;
    Room<int32_t> ofBlocks;
    int32_t* blockTop;
    int32_t* fromStart;
    int32_t* toEnd;
    SparseTable acrossSupers;
};

} // namespace unique
