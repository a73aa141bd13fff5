// The hash of the tables that link X, its seeds, and what every such table
// holds to: its load and its budget of probes.
#pragma once

#include "knobs.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <random>

namespace unique {

// Simple tabulation: each byte of a value picks a random word from a table
// of its own, and the four words are XORed. The family is 3-independent, and
// with linear probing it costs O(1) expected probes per value for every set
// of values, arithmetic progressions included (Patrascu and Thorup, "The
// power of simple tabulation hashing", 2012). The tables, 4 KiB, stay in the
// first-level cache. As the words are XORed, h(x ^ y) = h(x) ^ h(y) ^ h(0)
// for values x and y with no byte in common that is not 0.
class Tabulation {
public:
    explicit Tabulation(uint64_t seed)
    {
        std::mt19937_64 words(seed);
        for (auto& row : t)
            for (uint32_t& w : row)
                w = static_cast<uint32_t>(words() >> 32);
    }

    uint32_t operator()(int32_t v) const
    {
        const auto x = static_cast<uint32_t>(v);
        return t[0][x & 0xff] ^ t[1][x >> 8 & 0xff] ^ t[2][x >> 16 & 0xff] ^ t[3][x >> 24];
    }

private:
    std::array<std::array<uint32_t, 256>, 4> t;
};

// Seeds for the hash: fresh on every run, so that no input is bad for every
// run, from the clock where the system has no source of entropy; or one known
// seed, every time, so that values can be crafted against every table.
class Seeds {
public:
    Seeds() : words(entropy()) {}
    explicit Seeds(uint64_t known) : only(known) {}

    uint64_t operator()() { return only ? *only : words(); }

    // Whether a seed drawn may differ from the one before.
    bool vary() const { return !only; }

private:
    static uint64_t entropy()
    {
        try {
            std::random_device device;
            return uint64_t{device()} << 32 | device();
        } catch (const std::exception&) {
            return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }

    std::optional<uint64_t> only;
    std::mt19937_64 words;
};

// The seeds of this build: fresh, or the known seed it was built with.
inline Seeds buildSeeds()
{
    return knownSeed ? Seeds(*knownSeed) : Seeds();
}

// The table's hash, kept from case to case: a table that gives up draws a
// fresh one, which serves the later cases too.
class Hashing {
public:
    explicit Hashing(Seeds from) : seeds(from), hash(seeds()) {}

    const Tabulation& current() const { return hash; }

    // A fresh hash; false, keeping the hash, where the seed is the one known
    // seed, with which a table gives up as the one before did.
    bool redraw()
    {
        if (!seeds.vary())
            return false;
        hash = Tabulation(seeds());
        return true;
    }

private:
    Seeds seeds;
    Tabulation hash;
};

// A table's entries for `keys` keys, at least: every table holds at most 3/4
// as many keys as entries, at which linear probing takes a few probes a key.
constexpr size_t leastEntries(size_t keys)
{
    return keys + keys / 3 + 1;
}

// The bits of a table of a power of two entries for `keys` keys: at least
// leastEntries(keys) entries, and 2^4 to 2^most.
inline int32_t powerTableBits(size_t keys, int32_t most)
{
    return std::clamp(static_cast<int32_t>(std::bit_width(leastEntries(keys) - 1)), 4, most);
}

// A table's probes past the home entries, at most: probesPerSlot for each
// slot it has linked, and probesSlack more. A build that runs out gives up,
// and the next takes a fresh hash: random values, whose probes a slot grow
// with the table's load, are no nearer to running out early than late, and
// almost never do; values that pile up in one place, as values crafted
// against the hash do, run it out within some hundred slots, so that they
// cost little before the next build.
class ProbeBudget {
public:
    static constexpr int64_t probesPerSlot = 8;
    static constexpr int64_t probesSlack = 1 << 12;

    explicit ProbeBudget(int64_t slack = probesSlack) : left(slack) {}

    // A slot is about to be linked.
    [[gnu::always_inline]] void slot() { left += probesPerSlot; }

    // Spends `probes`; false once the budget is spent.
    [[gnu::always_inline]] bool spend(int64_t probes = 1) { return (left -= probes) >= 0; }

private:
    int64_t left;
};

} // namespace unique
