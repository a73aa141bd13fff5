// X for a case larger than the cache whose values are few, built in blocks
// of slots in order, a block for each thread of a team: each block's slots
// linked by a table of its own that stays in the cache, each slot to the
// latest before it in the block with its value; then the first slot of each
// value in a block linked to the latest of the blocks before it that hold
// the value, found in their tables. A slot's X is written beside its value.
//
// A block's table holds (value, latest slot, first slot) for each value of
// the block, and is probed linearly from the home that the hash's top bits
// give, so that the tables of the blocks share each value's home. The build
// gives up, returning false, where a block holds more distinct values than
// its table takes, or where its probes past the home entries run out of its
// ProbeBudget.
#pragma once

#include "hash.hpp"
#include "helpers.hpp"
#include "prefetch.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace unique {

// Entries of a block's table, 2^blockTableBits at most: 12288 distinct values
// at the load of 3/4, in 192 KiB.
constexpr int32_t blockTableBits = 14;

// One block's table: for each value of the block, its latest and first slot
// there.
class BlockLinker {
public:
    // A table for a block of `slots` slots, 2^blockTableBits entries at
    // most.
    explicit BlockLinker(size_t slots)
        : bits(powerTableBits(slots, blockTableBits)), table(size_t{1} << bits), first(table.size())
    {
    }

    // Links the slots from `from` to `to`, each to the latest slot before it
    // in the block that holds its value, 0 for none, under `hash`, within
    // `budget`; false where it gives up, once its table is full or its
    // budget spent.
    template <class View>
    bool link(View slots, size_t from, size_t to, const Tabulation& hash, ProbeBudget budget = ProbeBudget())
    {
        const size_t mask = table.size() - 1;
        auto room = static_cast<int64_t>(table.size() - table.size() / 4);
        std::array<size_t, near> homes; // of slots i to i + near - 1, at i % near
        for (size_t i = from; i < std::min(to, from + near); ++i)
            homes[i % near] = home(hash(slots.value(i)));
        for (size_t i = from; i < to; ++i) {
            budget.slot();
            size_t h = homes[i % near];
            if (i + near < to) {
                homes[i % near] = home(hash(slots.value(i + near)));
                prefetch(&table[homes[i % near]]);
            }
            const int32_t v = slots.value(i);
            while (table[h].slot != 0 && table[h].value != v) {
                if (!budget.spend())
                    return false;
                h = (h + 1) & mask;
            }
            if (table[h].slot == 0) {
                if (--room < 0)
                    return false;
                first[h] = static_cast<int32_t>(i);
            }
            slots.x(i) = table[h].slot;
            table[h] = {v, static_cast<int32_t>(i) + 1};
        }
        return true;
    }

    // One plus the latest slot of the block that holds `v`, whose hash is
    // `h`, 0 for none.
    int32_t latest(int32_t v, uint32_t h) const
    {
        const size_t mask = table.size() - 1;
        for (size_t e = home(h);; e = (e + 1) & mask)
            if (table[e].slot == 0 || table[e].value == v)
                return table[e].slot;
    }

    // The first slot of each value of the block linked to `before`'s latest
    // slots, the blocks before it from the nearest on, each taken in turn
    // until one holds the value; a value that none holds stays first.
    template <class View>
    void linkFirsts(View slots, std::span<const BlockLinker> before, const Tabulation& hash) const
    {
        for (size_t e = 0; e < table.size(); ++e) {
            if (table[e].slot == 0)
                continue;
            const int32_t v = table[e].value;
            const uint32_t h = hash(v);
            for (size_t b = before.size(); b-- > 0;)
                if (const int32_t s = before[b].latest(v, h); s != 0) {
                    slots.x(static_cast<size_t>(first[e])) = s;
                    break;
                }
        }
    }

private:
    struct Entry {
        int32_t value;
        int32_t slot; // one plus the latest slot of the value, 0 in an unused entry
    };

    size_t home(uint32_t h) const { return h >> (32 - bits); }

    static constexpr size_t near = 16; // slots whose homes are worked out and fetched ahead

    int32_t bits;
    std::vector<Entry> table;
    std::vector<int32_t> first; // of the entry's value in the block
};

// X of the slots in blocks, one for the caller and one for each of up to
// `together` of the run's helpers, under `hash`, each block's table within a
// budget as `budget` starts; false where a block gave up. The tables are
// made before the team starts, each for as many slots as the case has, at
// most 2^blockTableBits entries: a helper whose table finds no memory is
// not asked for, and the tables of helpers the system refuses are given
// back at once.
template <class View>
bool tryBlocks(View slots, const Tabulation& hash, Helpers& helpers, int32_t together,
               ProbeBudget budget = ProbeBudget())
{
    const size_t stored = slots.size();
    std::vector<BlockLinker> linkers;
    linkers.reserve(static_cast<size_t>(together) + 1);
    linkers.emplace_back(stored);
    try {
        while (linkers.size() <= static_cast<size_t>(together))
            linkers.push_back(linkers.front());
    } catch (const std::bad_alloc&) {
    }
    Team team(helpers, static_cast<int32_t>(linkers.size()) - 1);
    const auto threads = static_cast<size_t>(team.size()) + 1;
    linkers.erase(linkers.begin() + static_cast<std::ptrdiff_t>(threads), linkers.end());
    std::atomic<bool> failed{false};
    const auto link = [&](int32_t k, const Team::Stop&) {
        const auto b = static_cast<size_t>(k);
        if (!linkers[b].link(slots, stored * b / threads, stored * (b + 1) / threads, hash, budget))
            failed.store(true);
    };
    team.together(link);
    if (failed.load())
        return false;
    const auto join = [&](int32_t k, const Team::Stop&) {
        const auto b = static_cast<size_t>(k);
        linkers[b].linkFirsts(slots, std::span<const BlockLinker>(linkers.data(), b), hash);
    };
    team.together(join);
    return true;
}

} // namespace unique
