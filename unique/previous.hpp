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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr int32_t group = 16;      // entries of the table compared at once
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

// A group of 16 entries of the table, one cache line, compared at once: a
// bit for each entry whose bits under `tags` equal t, and one for each
// unused entry (0), which is never a match. Built with SSE2 where the
// processor has it, as every x86-64 does; built with UNIQUE_BASE_ISA=1, or
// for any other processor, an entry at a time.
struct Group {
    uint32_t match, empty;
};

inline Group groupBase(const int32_t* g, int32_t t, int32_t tags)
{
    uint32_t match = 0, empty = 0;
    for (int32_t k = 0; k < group; ++k) {
        match |= static_cast<uint32_t>((g[k] & tags) == t) << k;
        empty |= static_cast<uint32_t>(g[k] == 0) << k;
    }
    return {match & ~empty, empty};
}

#if defined(__SSE2__) && !UNIQUE_BASE_ISA
// Lanes of 32 bits packed to 8, whose top bits movemask gathers.
inline uint32_t bitsOf(const __m128i* x)
{
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(x[0], x[1]), _mm_packs_epi32(x[2], x[3]))));
}

inline Group groupOf(const int32_t* g, int32_t t, int32_t tags)
{
    const __m128i want = _mm_set1_epi32(t), under = _mm_set1_epi32(tags), zero = _mm_setzero_si128();
    __m128i match[4], empty[4];
    for (size_t k = 0; k < 4; ++k) {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + 4 * k));
        match[k] = _mm_cmpeq_epi32(_mm_and_si128(e, under), want);
        empty[k] = _mm_cmpeq_epi32(e, zero);
    }
    const uint32_t unused = bitsOf(empty);
    return {bitsOf(match) & ~unused, unused};
}
#else
inline Group groupOf(const int32_t* g, int32_t t, int32_t tags)
{
    return groupBase(g, t, tags);
}
#endif

// How an entry of the table for a case of `stored` slots holds one plus a
// slot: in its low idxBits bits, the bits above them, short of the sign,
// holding a tag from the value's hash, so that most entries of other values
// are passed over without reading their slot's value.
struct EntryBits {
    explicit EntryBits(int32_t stored)
        : idxBits(static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(stored)))),
          idxMask(static_cast<int32_t>((uint32_t{1} << idxBits) - 1)), tagMask((uint32_t{1} << (31 - idxBits)) - 1)
    {
    }

    int32_t tag(uint32_t h) const { return static_cast<int32_t>((h & tagMask) << idxBits); }

    int32_t idxBits;
    int32_t idxMask;
    uint32_t tagMask;
};

// X from the open-addressed table `last`, probed linearly, for a table larger
// than the cache: it holds one plus the latest slot of each value seen so
// far, as EntryBits has it, 0 in an unused entry, and holds only zeros when
// the build starts. The build gives up, returning false, once its probes
// past the home entries exceed a budget that random values almost never
// reach, so that values crafted against a table cost little before the next.
inline bool linkByProbing(std::span<const int32_t> raw, std::span<int32_t> X, std::span<int32_t> last,
                          const Tabulation& hash)
{
    const auto stored = static_cast<int32_t>(raw.size());
    const size_t entries = last.size();
    const EntryBits bits(stored);
    const int32_t idxMask = bits.idxMask;
    const auto home = [&](uint32_t h) { return static_cast<size_t>(uint64_t{h} * entries >> 32); };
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
            if (const int32_t e = last[home(h)]; e != 0 && (e & ~idxMask) == bits.tag(h))
                fetch(&valueAt((e & idxMask) - 1));
        }
        const int32_t v = valueAt(i);
        const int32_t t = bits.tag(hv);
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

// X from the open-addressed table `last`, of groups of 16 entries probed a
// group at a time from the value's home group, for a table that fits in the
// cache, where mispredicted branches, not misses, take the time. It holds,
// as linkByProbing's does, one plus the latest slot of each value seen so far
// under a tag, 0 in an unused entry. A value's entry is the first unused one
// of the first group that has one, and stays there.
//
// Nearly every slot finds its value's entry as the first whose tag matches
// in the home group, or finds no match and an unused entry there: both are
// taken without a branch that depends on which, since whether a value came
// before is as good as random. Anything else, a tag that matches another
// value or a full group, is probed in full, each entry compared and each
// full group passed costing the budget as linkByProbing's probes do.
inline bool linkByGroups(std::span<const int32_t> raw, std::span<int32_t> X, std::span<int32_t> last,
                         const Tabulation& hash)
{
    const auto stored = static_cast<int32_t>(raw.size());
    const uint64_t groups = last.size() / group;
    const EntryBits bits(stored);
    const int32_t idxMask = bits.idxMask;
    const auto valueAt = [&](int32_t e) { return raw[static_cast<size_t>(std::max((e & idxMask) - 1, 0))]; };
    int64_t budget = probesPerSlot * stored + probesSlack;
    for (int32_t i = 0; i < stored; ++i) {
        const int32_t v = raw[static_cast<size_t>(i)];
        const uint32_t h = hash(v);
        const int32_t t = bits.tag(h);
        int32_t* g = last.data() + (h * groups >> 32) * group;
        const Group s = groupOf(g, t, ~idxMask);
        const auto first = static_cast<size_t>(std::countr_zero(s.match | 1u << (group - 1)));
        const int32_t e = g[first];
        const bool found = s.match != 0 && valueAt(e) == v;
        if (found || (s.match == 0 && s.empty != 0)) [[likely]] {
            X[static_cast<size_t>(i)] = found ? e & idxMask : 0;
            g[found ? first : static_cast<size_t>(std::countr_zero(s.empty))] = t | (i + 1);
            continue;
        }
        // Probed in full: every match of every group from home, up to the
        // value's entry or the first unused one.
        for (Group at = s;; at = groupOf(g, t, ~idxMask)) {
            int32_t* entry = nullptr;
            for (uint32_t m = at.match; m != 0 && entry == nullptr; m &= m - 1) {
                if (valueAt(g[std::countr_zero(m)]) == v)
                    entry = &g[std::countr_zero(m)];
                else if (--budget < 0)
                    return false;
            }
            if (entry == nullptr && at.empty != 0)
                entry = &g[std::countr_zero(at.empty)];
            if (entry != nullptr) {
                X[static_cast<size_t>(i)] = *entry & idxMask;
                *entry = t | (i + 1);
                break;
            }
            budget -= group;
            if (budget < 0)
                return false;
            g = g + group == last.data() + last.size() ? last.data() : g + group;
        }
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

// Entries of the table for a case of `stored` slots: whole groups, at a load
// of at most 3/4.
constexpr size_t tableEntries(size_t stored)
{
    return (stored + stored / 3 + group) / group * group;
}

// X over raw, from `last`, of tableEntries(raw.size()) zeros. A table that
// gives up is built again with a fresh hash; after tableTries tables the
// slots are sorted. The table is probed by groups where it fits in the cache
// (`inCache`), linearly otherwise.
template <bool inCache>
void linkSlots(std::span<const int32_t> raw, std::span<int32_t> X, std::span<int32_t> last, Hashing& hashing)
{
    const auto link = inCache ? linkByGroups : linkByProbing;
    bool built = link(raw, X, last, hashing.current());
    for (int32_t k = 1; k < tableTries && !built; ++k) {
        hashing.redraw();
        std::fill(last.begin(), last.end(), 0);
        built = link(raw, X, last, hashing.current());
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
    linkSlots<false>(raw, std::span(xs.get(), stored), std::span(table.get(), entries), hashing);
    return xs;
}
