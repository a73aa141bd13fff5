// How the solver lays out its arrays: the sizes that the maxima, the hash
// table and their kernels share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unique {

constexpr int32_t block = 16;      // slots of X in a block, one cache line, read at once
constexpr int32_t superblock = 64; // blocks in a superblock
constexpr int32_t group = 16;      // entries of the hash table, one cache line, compared at once

// The blocks that hold n entries, the last perhaps in part.
constexpr size_t blocksOf(size_t n)
{
    return (n + block - 1) / block;
}

// n rounded up to whole blocks.
constexpr size_t inWholeBlocks(size_t n)
{
    return blocksOf(n) * block;
}

} // namespace unique
