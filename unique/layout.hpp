// How the solver lays out its arrays: the sizes that the maxima, the hash
// table and their kernels share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unique {

constexpr int32_t block = 16;      // slots of X in a block, one cache line, read at once
constexpr int32_t superblock = 64; // blocks in a superblock
constexpr int32_t group = 16;      // entries of the hash table, one cache line, compared at once

// The blocks that hold n >= 0 entries, the last perhaps in part.
template <class N> constexpr N blocksOf(N n)
{
    return (n + N{block} - 1) / N{block};
}

// n >= 0 rounded up to whole blocks.
template <class N> constexpr N inWholeBlocks(N n)
{
    return (n + N{block} - 1) & ~(N{block} - 1);
}

} // namespace unique
