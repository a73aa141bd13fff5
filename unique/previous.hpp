// The build of X: for each stored slot i, one plus the slot of the previous
// occurrence of raw[i], 0 for a first occurrence.
//
// X comes from a hash table whose hash is seeded afresh on every run. A build
// of the table that probes past a budget linear in the case starts again with
// a fresh seed, and after three such builds X comes from a radix sort of the
// slots by value instead: no values, however chosen, make a case slow, and
// the output never depends on the seed.
#pragma once

#include "memory.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <exception>
#include <numeric>
#include <random>
#include <span>
#include <utility>

constexpr int32_t block = 16; // X is read a block, one cache line, at a time
constexpr int32_t tableAhead = 16; // slots whose table entries are fetched ahead
constexpr int32_t tableTries = 3;  // tables built, each with a fresh seed, before X is sorted instead
constexpr int64_t probesPerSlot = 8;     // a table's probes past the home entries, per slot, at most,
constexpr int64_t probesSlack = 1 << 12; // and this many more

// The hash of the table: simple tabulation. Each byte of a value picks a
// random word from a table of its own, and the four words are XORed. The
// family is 3-independent, and with linear probing it costs O(1) expected
// probes per value for every set of values, arithmetic progressions included
// (Patrascu and Thorup, "The power of simple tabulation hashing", 2012). The
// tables, 4 KiB, stay in the first-level cache.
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
// run; from the clock where the system has no source of entropy. Built with
// UNIQUE_SEED=s, every table takes the one known seed s instead, so that a
// test can craft values that collide in every table the run builds.
class Seeds {
public:
    uint64_t operator()()
    {
#ifdef UNIQUE_SEED
        return UNIQUE_SEED;
#else
        return words();
#endif
    }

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

#ifndef UNIQUE_SEED
    std::mt19937_64 words{entropy()};
#endif
};

// The table's hash, kept from case to case: a table that gives up draws a
// fresh one, which serves the later cases too.
class Hashing {
public:
    const Tabulation& current() const { return hash; }
    void redraw() { hash = Tabulation(seeds()); }

private:
    Seeds seeds;
    Tabulation hash{seeds()};
};

// X from the open-addressed table `last`, probed linearly, which holds one
// plus the latest slot of each value seen so far, 0 in an unused entry, and
// holds only zeros when the build starts. One plus a slot needs the low
// `idxBits` bits of an entry; the bits above them, short of the sign, hold a
// tag from the value's hash, so that most entries of other values are passed
// over without reading their slot's value. The build gives up, returning
// false, once its probes past the home entries exceed a budget that random
// values almost never reach, so that values crafted against a table cost
// little before the next.
inline bool linkByTable(std::span<const int32_t> raw, std::span<int32_t> X, std::span<int32_t> last,
                        const Tabulation& hash)
{
    const auto stored = static_cast<int32_t>(raw.size());
    const size_t entries = last.size();
    const auto idxBits = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(stored)));
    const int32_t idxMask = static_cast<int32_t>((uint32_t{1} << idxBits) - 1);
    const uint32_t tagMask = (uint32_t{1} << (31 - idxBits)) - 1;
    const auto home = [&](uint32_t h) { return static_cast<size_t>(uint64_t{h} * entries >> 32); };
    const auto tag = [&](uint32_t h) { return static_cast<int32_t>((h & tagMask) << idxBits); };
    const auto valueAt = [&](int32_t i) -> const int32_t& { return raw[static_cast<size_t>(i)]; };
    int64_t budget = probesPerSlot * stored + probesSlack;
    // Each slot's hash is worked out once, when the slot is `hashAhead`
    // ahead, and kept in `hashes` until its turn.
    constexpr int32_t hashAhead = 2 * tableAhead;
    std::array<uint32_t, hashAhead> hashes;
    for (int32_t i = 0; i < std::min(stored, hashAhead); ++i)
        hashes[static_cast<size_t>(i)] = hash(valueAt(i));
    for (int32_t i = 0; i < stored; ++i) {
        // Fetch ahead the table entry of a later slot and, once that is at
        // hand, the slot it names, to compare values.
        uint32_t& slotHash = hashes[static_cast<size_t>(i % hashAhead)];
        const uint32_t hv = slotHash;
        if (i + hashAhead < stored) {
            slotHash = hash(valueAt(i + hashAhead));
            fetch(&last[home(slotHash)]);
        }
        if (i + tableAhead < stored) {
            const uint32_t h = hashes[static_cast<size_t>((i + tableAhead) % hashAhead)];
            if (const int32_t e = last[home(h)]; e != 0 && (e & ~idxMask) == tag(h))
                fetch(&valueAt((e & idxMask) - 1));
        }
        const int32_t v = valueAt(i);
        const int32_t t = tag(hv);
        size_t h = home(hv);
        int32_t e = 0;
        while ((e = last[h]) != 0 && ((e & ~idxMask) != t || valueAt((e & idxMask) - 1) != v)) {
            if (--budget < 0)
                return false;
            h = h + 1 == entries ? 0 : h + 1;
        }
        X[static_cast<size_t>(i)] = e & idxMask;
        last[h] = t | (i + 1);
    }
    return true;
}

// X whatever the values: the slots in the order of their values by a stable
// radix sort on the values' four bytes, from slot order, so that equal values
// stand in slot order and each slot follows the one before it. `scratch`
// holds the slots, X the sort's other half, and 4 passes end where they
// began. O(stored) time.
inline void linkBySort(std::span<const int32_t> raw, std::span<int32_t> X, std::span<int32_t> scratch)
{
    const auto stored = static_cast<int32_t>(raw.size());
    const auto valueAt = [&](int32_t i) { return raw[static_cast<size_t>(i)]; };
    int32_t* s = scratch.data();
    int32_t* t = X.data();
    std::array<std::array<int32_t, 257>, 4> starts{};
    for (int32_t i = 0; i < stored; ++i)
        for (size_t d = 0; d < 4; ++d)
            ++starts[d][(static_cast<uint32_t>(valueAt(i)) >> (8 * d) & 0xff) + 1];
    std::iota(s, s + stored, 0);
    for (size_t d = 0; d < 4; ++d) {
        std::partial_sum(starts[d].begin(), starts[d].end(), starts[d].begin());
        for (int32_t k = 0; k < stored; ++k)
            t[starts[d][static_cast<uint32_t>(valueAt(s[k])) >> (8 * d) & 0xff]++] = s[k];
        std::swap(s, t);
    }
    for (int32_t k = 0; k < stored; ++k)
        X[static_cast<size_t>(s[k])] = k > 0 && valueAt(s[k - 1]) == valueAt(s[k]) ? s[k - 1] + 1 : 0;
}

// Entries of the table for a case of `stored` slots: a load of 3/4.
constexpr size_t tableEntries(size_t stored)
{
    return stored + stored / 3 + 1;
}

// X over raw, from `last`, of tableEntries(raw.size()) zeros. A table that
// gives up is built again with a fresh hash; after tableTries tables the
// slots are sorted.
inline void linkSlots(std::span<const int32_t> raw, std::span<int32_t> X, std::span<int32_t> last, Hashing& hashing)
{
    bool built = linkByTable(raw, X, last, hashing.current());
    for (int32_t k = 1; k < tableTries && !built; ++k) {
        hashing.redraw();
        std::fill(last.begin(), last.end(), 0);
        built = linkByTable(raw, X, last, hashing.current());
    }
    if (!built)
        linkBySort(raw, X, last);
}

// X over the stored slots of raw, and past them, up to a whole block, zeros
// that no range reads.
inline Pages<int32_t> previousSlots(std::span<const int32_t> raw, Hashing& hashing)
{
    const size_t stored = raw.size();
    const size_t blocks = (stored + block - 1) / block;
    Pages<int32_t> xs(blocks * block);
    std::fill(xs.get() + stored, xs.get() + blocks * block, 0);
    const size_t entries = tableEntries(stored);
    const Zeros table(entries);
    linkSlots(raw, std::span(xs.get(), stored), std::span(table.get(), entries), hashing);
    return xs;
}
