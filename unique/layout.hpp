// How the solver lays out its hash tables: the group that the tables and
// their kernels share, and the entries of a case's table.
#pragma once

#include "hash.hpp"

#include <cstddef>
#include <cstdint>

namespace unique {

constexpr int32_t group = 16; // entries of the hash table, one cache line, compared at once

// Entries of the table for a case of `stored` slots: whole groups.
constexpr size_t tableEntries(size_t stored)
{
    return (leastEntries(stored) + group - 1) / group * group;
}

} // namespace unique
