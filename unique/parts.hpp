// X for a case larger than the cache, built in parts that fit in it.
//
// A part is the slots whose values' hashes share their top bits, so that
// equal values share a part; the parts hold some 2^15 slots each, 2^16 in
// cases of more than 2^29. Three
// passes, each over the slots in order:
// - count: each slot counted in its part, and its value copied to X;
// - list: each part's slots listed in slot order, as 16-bit steps from the
//   slot before, a step of 0 moving stepMost slots on without one, in one
//   array of some 2 bytes per slot;
// - link: each part, its slots read back from its list and linked, each to
//   the latest before it with its value, by a table of (value, slot) pairs of
//   the part's own that stays in the cache, the value in X of each slot
//   replaced by its link; so that X is the only memory touched at random,
//   each of its lines as few times as the parts that hold its slots. The
//   parts are linked one after another, or in a large case by several
//   threads at once, each part by one of them.
// A table is probed linearly from the home that the hash's next bits give.
// The build gives up, returning false, where a part holds more distinct
// values than its largest table takes, or where the probes past the home
// entries exceed a budget, which values crafted against the hash reach and
// random ones almost never do.
#pragma once

#include "hash.hpp"
#include "helpers.hpp"
#include "memory.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace unique {

constexpr int32_t partSlotBits = 15;  // a part's slots, 2^15 on average, short of the most parts
constexpr int32_t mostPartBits = 14;  // 2^14 parts at most: at 2^30 slots, listing them took 13.0 s
                                      // against 17.2 for 2^15 parts, linking them as long
constexpr int32_t mostTableBits = 17; // entries of a part's table, 2^17 at most; with the part's
                                      // bits no more than the hash's 32
constexpr uint32_t stepMost = 65535;  // slots a step of 0 moves on

// The bits of the hash that choose the part of a case of `stored` slots.
inline int32_t partBits(size_t stored)
{
    return std::clamp(static_cast<int32_t>(std::bit_width(stored)) - partSlotBits, 0, mostPartBits);
}

// A part's room for linking its slots: the part's slots, read back from its
// steps, and its table of (value, slot) pairs, which stays in the cache.
// The parts are linked one by one in one of these, or by several threads at
// once, each in its own.
class PartLinker {
public:
    // Room for parts of at most `largest` slots.
    explicit PartLinker(size_t largest)
        : slots(largest + ahead),
          table(size_t{1} << std::clamp(static_cast<int32_t>(std::bit_width(largest + largest / 2)), 4, mostTableBits))
    {
    }

    // Links the part whose steps these are, in X, which holds each of its
    // slots' values, under the top `bits` bits of `hash`; false where it
    // gives up, once its table is full or its probes past the home entries
    // exceed `probes`, which it lowers by those it spent.
    bool link(std::span<const uint16_t> steps, std::span<int32_t> X, const Tabulation& hash, int32_t bits,
              int64_t& probes)
    {
        size_t n = 0;
        int32_t s = -1;
        for (const uint16_t e : steps) {
            s += e == 0 ? static_cast<int32_t>(stepMost) : e;
            slots[n] = s;
            n += e != 0;
        }
        const int32_t tableBits = std::clamp(static_cast<int32_t>(std::bit_width(n + n / 2)), 4, mostTableBits);
        const size_t entries = size_t{1} << tableBits, mask = entries - 1;
        std::fill_n(table.begin(), entries, Entry{0, 0});
        auto room = static_cast<int64_t>(entries / 4 * 3); // distinct values the table takes
        const auto home = [&](size_t k) -> uint32_t {
            return (hash(X[static_cast<size_t>(slots[k])]) << bits) >> (32 - tableBits);
        };
        std::array<uint32_t, near> homes; // of slots k to k + near - 1, at k % near
        for (size_t k = 0; k < std::min(n, near); ++k)
            homes[k] = home(k);
        for (size_t k = 0; k < n; ++k) {
            if (k + ahead < n)
                prefetch(&X[static_cast<size_t>(slots[k + ahead])]);
            size_t h = homes[k % near];
            if (k + near < n) {
                homes[k % near] = home(k + near);
                prefetch(&table[homes[k % near]]);
            }
            const int32_t slot = slots[k];
            int32_t& x = X[static_cast<size_t>(slot)];
            const int32_t v = x;
            while (table[h].slot != 0 && table[h].value != v) {
                if (--probes < 0)
                    return false;
                h = (h + 1) & mask;
            }
            if (table[h].slot == 0 && --room < 0)
                return false;
            x = table[h].slot;
            table[h] = {v, slot + 1};
        }
        return true;
    }

private:
    struct Entry {
        int32_t value;
        int32_t slot; // one plus the latest slot of the value, 0 in an unused entry
    };
    static constexpr size_t ahead = 128; // slots whose lines of X are fetched ahead,
    static constexpr size_t near = 16;   // and whose homes are worked out and fetched ahead

    std::vector<int32_t> slots;
    std::vector<Entry> table;
};

// The parts whose entries in `steps` start where `start` tells, linked in X
// by the caller and `helpers` more threads, each taking the next part not
// taken into a PartLinker of its own, `probes` past the home entries at most
// for all of them; false where a part gave up. A thread the system refuses,
// or that finds no memory, leaves its parts to the others.
class PartsLinked {
public:
    PartsLinked(std::span<const uint32_t> partStarts, std::span<const uint16_t> allSteps, std::span<int32_t> slotsX,
                const Tabulation& partHash, int32_t partBits, size_t largestPart, int64_t budget)
        : start(partStarts), steps(allSteps), X(slotsX), hash(partHash), bits(partBits), largest(largestPart),
          probes(budget)
    {
    }

    bool byThreads(int32_t helpers)
    {
        {
            const HelperThreads helping(helpers, &PartsLinked::help, this);
            work(); // where it finds no memory, the helpers finish first
        }
        return !failed.load();
    }

private:
    // A helper's share: as the caller's, but a helper that finds no memory
    // for its linker takes no parts.
    void help(int32_t)
    {
        try {
            work();
        } catch (const std::bad_alloc&) {
        }
    }

    // A thread's share: parts until none is left or one gave up. Each part
    // may spend what is left of the probes, and then takes off what it spent.
    void work()
    {
        PartLinker linker(largest);
        for (size_t p = next++; p + 1 < start.size() && !failed.load(std::memory_order_relaxed); p = next++) {
            const int64_t before = probes.load(std::memory_order_relaxed);
            int64_t left = before;
            const bool held =
                left >= 0 && linker.link(steps.subspan(start[p], start[p + 1] - start[p]), X, hash, bits, left);
            if (!held || probes.fetch_sub(before - left) < before - left)
                failed.store(true);
        }
    }

    std::span<const uint32_t> start;
    std::span<const uint16_t> steps;
    std::span<int32_t> X;
    const Tabulation& hash;
    int32_t bits;
    size_t largest;
    std::atomic<int64_t> probes;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
};

// X over raw, in parts chosen by the top `bits` bits of `hash`, at most
// mostPartBits; `probes` past the home entries at most, before it gives up.
// The parts are linked by the caller with `helpers` more threads.
inline bool linkByParts(std::span<const int32_t> raw, std::span<int32_t> X, const Tabulation& hash, int32_t bits,
                        int64_t probes, int32_t helpers = 0)
{
    const auto stored = static_cast<int32_t>(raw.size());
    const size_t parts = size_t{1} << bits;
    const auto partOf = [&](uint32_t h) { return static_cast<size_t>(uint64_t{h} >> (32 - bits)); };

    // Count: each part's entries, steps of 0 included, from its start.
    std::vector<uint32_t> start(parts + 1, 0);
    std::vector<int32_t> latest(parts, -1);
    for (int32_t i = 0; i < stored; ++i) {
        const int32_t v = raw[static_cast<size_t>(i)];
        X[static_cast<size_t>(i)] = v;
        const size_t p = partOf(hash(v));
        const auto step = static_cast<uint32_t>(i - latest[p]);
        start[p + 1] += step <= stepMost ? 1 : 1 + (step - 1) / stepMost;
        latest[p] = i;
    }
    size_t largest = 0; // a part's slots, at most
    for (size_t p = 0; p < parts; ++p) {
        largest = std::max<size_t>(largest, start[p + 1]);
        start[p + 1] += start[p];
    }

    // List: each part's steps.
    const Pages<uint16_t> steps(start[parts]);
    const FaultAhead stepsAhead({steps.region()});
    std::vector<uint32_t> end(start.begin(), start.end() - 1);
    std::fill(latest.begin(), latest.end(), -1);
    for (int32_t i = 0; i < stored; ++i) {
        const size_t p = partOf(hash(raw[static_cast<size_t>(i)]));
        auto step = static_cast<uint32_t>(i - latest[p]);
        latest[p] = i;
        uint32_t& k = end[p];
        for (; step > stepMost; step -= stepMost)
            steps.get()[k++] = 0;
        steps.get()[k++] = static_cast<uint16_t>(step);
    }

    // Link: each part's slots, read back from its steps, linked by its table.
    return PartsLinked(start, std::span<const uint16_t>(steps.get(), start[parts]), X, hash, bits, largest, probes)
        .byThreads(helpers);
}

} // namespace unique
