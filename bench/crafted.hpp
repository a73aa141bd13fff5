// Values crafted against the solver's hash table when every table takes one
// known seed, from the solver's own hash. Used by make-input for the
// benchmark's crafted rows and by the tests.
#pragma once

#include "../unique/hash.hpp"
#include "../unique/layout.hpp"
#include "../unique/previous.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

// n values, perPrefix at a time with the same top `bits` bits of their hashes
// under `seed`, prefix 0 first, then 1 and so on; every eighth value repeats
// one of the 4096 before it, drawn from rng, so that ranges have repeats to
// answer. A table's home entry or group rises with the hash, so:
// - collide, 10 bits and one prefix: every value homes in the same 1/1024 of
//   the table, and each new one probes past all those before it;
// - climb, two values for each prefix of log2 n + 2 bits: the homes climb
//   through a stretch of entries, one for at least every two values, while
//   the run of entries the values fill grows one entry for each value, so
//   that each new value probes from its home to the end of that run.
// As the hash XORs a word for each byte, the hash of a value whose low half
// is x and high half y is L(x) ^ U(y), with L(x) = h(x) ^ h(0) and
// U(y) = h(y << 16): the low halves are sorted by the top bits of L once,
// and for each high half those that complete a prefix are read off.
inline std::vector<int32_t> crafted(std::mt19937_64& rng, int64_t n, int bits, int64_t perPrefix, uint64_t seed)
{
    const unique::Tabulation h(seed);
    const int shift = 32 - bits;
    const auto lowTop = [&](uint32_t x) { return (h(static_cast<int32_t>(x)) ^ h(0)) >> shift; };
    std::vector<uint32_t> start((size_t{1} << bits) + 1);
    std::vector<uint16_t> low(1 << 16);
    for (uint32_t x = 0; x < 1 << 16; ++x)
        ++start[lowTop(x) + 1];
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (uint32_t x = 0; x < 1 << 16; ++x)
        low[next[lowTop(x)]++] = static_cast<uint16_t>(x);
    std::vector<int32_t> values;
    for (uint32_t prefix = 0; static_cast<int64_t>(values.size()) < n; ++prefix) {
        int64_t found = 0;
        for (uint32_t y = 0; y < 1 << 16 && found < perPrefix; ++y) {
            const uint32_t top = prefix ^ h(static_cast<int32_t>(y << 16)) >> shift;
            for (uint32_t k = start[top]; k < start[top + 1] && found < perPrefix; ++k, ++found)
                values.push_back(static_cast<int32_t>(y << 16 | low[k]));
        }
    }
    values.resize(static_cast<size_t>(n));
    for (size_t i = 7; i < values.size(); i += 8)
        values[i] = values[i - 1 - rng() % std::min<size_t>(i, 4096)];
    return values;
}

// The kinds that make-input crafts: the bits of a prefix and the values for
// each, for n values.
struct CraftedKind {
    int bits;
    int64_t perPrefix;
};

inline CraftedKind collide(int64_t n)
{
    return {10, n};
}

inline CraftedKind climb(int64_t n)
{
    return {static_cast<int>(std::bit_width(static_cast<uint64_t>(n))) + 2, 2};
}

// Two values whose hashes under `seed` give the same home group and the same
// tag in the table of a case that fits in the cache, of `stored` slots: only
// their own comparison tells them apart. Found among the values below 2^20;
// {0, 0} where none is.
inline std::pair<int32_t, int32_t> sameGroupAndTag(uint64_t seed, size_t stored)
{
    const unique::Tabulation hash(seed);
    const uint64_t groups = unique::tableEntries(stored) / unique::group;
    const unique::EntryBits bits(static_cast<int32_t>(stored));
    std::unordered_map<uint64_t, int32_t> seen;
    for (int32_t v = 0; v < 1 << 20; ++v) {
        const uint32_t h = hash(v);
        const uint64_t key = (uint64_t{h} * groups >> 32) << 32 | static_cast<uint32_t>(bits.tag(h));
        if (const auto [at, fresh] = seen.emplace(key, v); !fresh)
            return {at->second, v};
    }
    return {0, 0};
}
