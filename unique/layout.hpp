// How the solver lays out its hash tables: the size that the tables and
// their kernels share.
#pragma once

#include <cstdint>

namespace unique {

constexpr int32_t group = 16; // entries of the hash table, one cache line, compared at once

} // namespace unique
