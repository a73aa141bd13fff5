// X for a case larger than the cache, built in parts that fit in it.
//
// A part is the slots whose values' hashes share their top bits, so that
// equal values share a part; a case has 2^partBits parts, which hold 2^14 to
// 2^15 slots each on average, more in cases of more than 2^29 slots. Three
// passes, each over the slots in order:
// - count: each slot counted in its part, and, where the slots lie apart
//   (slots.hpp), its value put in its X's place;
// - list: each part's slots listed in slot order, as 16-bit steps from the
//   slot before, a step of 0 moving stepMost slots on without one, in one
//   array of some 2 bytes per slot;
// - link: each part, its slots read back from its list and linked, each to
//   the latest before it with its value, by a table of (value, slot) pairs of
//   the part's own that stays in the cache, each slot's X written where its
//   value was read, beside it or in its place; so that the slots are the
//   only memory touched at random, each of their lines as few times as the
//   parts that hold them. The
//   parts are linked one after another, or in a large case by a team of
//   threads, each part by one of them.
// A part's table is probed linearly from the home that the hash's next bits
// give. The build gives up, returning false, where a part holds more
// distinct values than its table takes, or where its probes past the home
// entries run out of its ProbeBudget, which values crafted against the hash
// do and random ones almost never.
#pragma once

#include "faults.hpp"
#include "hash.hpp"
#include "helpers.hpp"
#include "memory.hpp"
#include "prefetch.hpp"
#include "slots.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace unique {

constexpr int32_t partSlotBits = 15;  // the parts of a case hold fewer than 2^15 slots each on average,
constexpr int32_t mostPartBits = 14;  // short of the most parts, 2^14: at 2^30 slots, listing them took
                                      // 13.0 s against 17.2 for 2^15 parts, linking them as long
constexpr int32_t mostTableBits = 17; // entries of a part's table, 2^17 at most, four times what the
                                      // average part takes; with the part's bits no more than the hash's 32
constexpr uint32_t stepMost = 65535;  // slots a step of 0 moves on
constexpr size_t tableShares = 2;     // average parts whose slots' distinct values a linker's table takes

// The bits of the hash that choose the part of a case of `stored` slots.
inline int32_t partBits(size_t stored)
{
    return std::clamp(static_cast<int32_t>(std::bit_width(stored)) - partSlotBits, 0, mostPartBits);
}

// The part of a value whose hash is h, of 2^bits parts: the hash's top bits.
class PartOf {
public:
    explicit PartOf(int32_t bits) : shift(32 - bits) {}

    size_t operator()(uint32_t h) const { return static_cast<size_t>(uint64_t{h} >> shift); }

private:
    int32_t shift;
};

// The bits of the table of a part of `slots` slots, 2^mostTableBits
// entries at most.
inline int32_t tableBits(size_t slots)
{
    return powerTableBits(slots, mostTableBits);
}

// A part's room for linking its slots: its table of (value, slot) pairs,
// which stays in the cache, and a ring of the slots next read back from the
// part's steps. The parts are linked one by one in one of these, or by a
// team, each thread in its own; its room is the same for every part.
class PartLinker {
public:
    // Room for parts of as many distinct values as `slots` slots hold, at
    // most: a table of tableBits(slots) bits.
    explicit PartLinker(size_t slots) : table(size_t{1} << tableBits(slots)) {}

    // The bytes of its table, for parts of as many distinct values as
    // `slots` slots hold.
    static size_t bytesFor(size_t slots) { return sizeof(Entry) << tableBits(slots); }

    // Links the part whose steps these are, each slot's X written where its
    // value is read (View::linksInX), under the top `bits` bits of `hash`,
    // within `budget`; false where it gives up, once its table is full or its
    // budget spent.
    template <class View>
    bool link(std::span<const uint16_t> steps, View slots, const Tabulation& hash, int32_t bits,
              ProbeBudget budget = ProbeBudget())
    {
        // A step for each slot, and a few of 0.
        const int32_t entryBits = std::min(tableBits(steps.size()), std::countr_zero(table.size()));
        const size_t entries = size_t{1} << entryBits, mask = entries - 1;
        std::fill_n(table.begin(), entries, Entry{0, 0});
        // Distinct values the table takes, at the load of 3/4 that every
        // table holds to: a part larger than its table may hold more.
        auto room = static_cast<int64_t>(entries - entries / 4);
        // Slots read back from the steps into the ring, `ahead` of the slot
        // being linked at least, `ahead` of them at a time.
        Cursor at{0, -1};
        size_t read = readSlots(steps, at, 0, ring.size());
        const auto slotOf = [&](size_t k) { return static_cast<size_t>(ring[k % ring.size()]); };
        const auto valueOf = [&](size_t i) { return View::linksInX ? slots.x(i) : slots.value(i); };
        const auto home = [&](size_t k) -> uint32_t {
            return (hash(valueOf(slotOf(k))) << bits) >> (32 - entryBits);
        };
        std::array<uint32_t, near> homes; // of slots k to k + near - 1, at k % near
        for (size_t k = 0; k < std::min(read, near); ++k)
            homes[k] = home(k);
        for (size_t k = 0; k < read; ++k) {
            budget.slot();
            if (k % ahead == 0 && read == k + ahead)
                read = readSlots(steps, at, read, k + ring.size());
            if (k + ahead < read)
                prefetch(&slots.x(slotOf(k + ahead)));
            size_t h = homes[k % near];
            if (k + near < read) {
                homes[k % near] = home(k + near);
                prefetch(&table[homes[k % near]]);
            }
            const size_t slot = slotOf(k);
            const int32_t v = valueOf(slot);
            while (table[h].slot != 0 && table[h].value != v) {
                if (!budget.spend())
                    return false;
                h = (h + 1) & mask;
            }
            if (table[h].slot == 0 && --room < 0)
                return false;
            slots.x(slot) = table[h].slot;
            table[h] = {v, static_cast<int32_t>(slot) + 1};
        }
        return true;
    }

private:
    struct Entry {
        int32_t value;
        int32_t slot; // one plus the latest slot of the value, 0 in an unused entry
    };

    // Where the reading of a part's steps stands: the next step, and the slot
    // read last.
    struct Cursor {
        size_t step;
        int32_t slot;
    };

    // The slots from the `read`-th up to the `until`-th, or to the last, read
    // from the steps into the ring; returns how many have been read.
    [[gnu::noinline]] size_t readSlots(std::span<const uint16_t> steps, Cursor& at, size_t read, size_t until)
    {
        size_t step = at.step;
        int32_t s = at.slot;
        for (; read < until && step < steps.size(); ++step) {
            const uint16_t e = steps[step];
            s += e == 0 ? static_cast<int32_t>(stepMost) : e;
            ring[read % ring.size()] = s;
            read += e != 0;
        }
        at = {step, s};
        return read;
    }
    static constexpr size_t ahead = 128; // slots whose lines are fetched ahead,
    static constexpr size_t near = 16;   // and whose homes are worked out and fetched ahead

    std::array<int32_t, 2 * ahead> ring;
    std::vector<Entry> table;
};

// The parts whose entries in `steps` start where `start` tells, linked in the
// slots by the caller and the helpers of `team`, each taking the next part not
// taken into a PartLinker of its own, for `tableSlots` slots; false where a
// part gave up, after which no part is taken. The largest part is taken
// first, so that no thread starts it as the others end. The caller's
// linker, `mine`, is made before the team starts, and a helper that finds
// no memory for its own takes no part.
template <class View>
bool linkParts(std::span<const uint32_t> start, std::span<const uint16_t> steps, View slots, const Tabulation& hash,
               int32_t bits, size_t tableSlots, PartLinker& mine, Team& team, ProbeBudget budget)
{
    Shares parts(start.size() - 1);
    const auto entriesOf = [&start](size_t p) { return start[p + 1] - start[p]; };
    size_t largest = 0;
    for (size_t p = 1; p < parts.size(); ++p)
        largest = entriesOf(p) > entriesOf(largest) ? p : largest;
    std::atomic<bool> failed{false};
    const auto share = [&](PartLinker& linker, const Team::Stop& stop) {
        for (size_t k = parts.next(stop); k < parts.size() && !failed.load(std::memory_order_relaxed);
             k = parts.next(stop)) {
            const size_t p = k == 0 ? largest : k == largest ? 0 : k;
            if (!linker.link(steps.subspan(start[p], entriesOf(p)), slots, hash, bits, budget))
                failed.store(true);
        }
    };
    const auto job = [&](int32_t k, const Team::Stop& stop) {
        if (k == 0)
            return share(mine, stop);
        std::optional<PartLinker> own;
        try {
            own.emplace(tableSlots);
        } catch (const std::bad_alloc&) {
            return;
        }
        share(*own, stop);
    };
    team.together(job);
    return !failed.load();
}

// The entries a step of `step` slots takes in a part's steps: one, and a
// step of 0 for each stepMost slots it moves on past the first stepMost.
constexpr uint32_t entriesOf(uint32_t step)
{
    return step <= stepMost ? 1 : 1 + (step - 1) / stepMost;
}

// One block of slots, from `from` to `to`, as the count and the list see it,
// for each part: its entries in the block's steps, the first step from the
// slot before the block; its first slot in the block, where the count
// tells it; and its last slot, before the block where it has none. Once
// the blocks are joined, where the block's steps start in the part's, and
// the part's slot before the block, -1 where none.
struct PartBlock {
    PartBlock(size_t parts, int32_t slotFrom, int32_t slotTo)
        : from(slotFrom), to(slotTo), entries(parts), first(parts), last(parts)
    {
    }

    bool holds(size_t p) const { return last[p] >= from; }

    int32_t from, to;
    std::vector<uint32_t> entries; // then the offset of the block's steps in the part's
    std::vector<int32_t> first;    // then the part's slot before the block
    std::vector<int32_t> last;
};

// Count: the parts' slots of one block, each slot's value put in its X's
// place where the link reads it there; the first slot of each part in the
// block kept where `firsts`, as a block after the first needs it.
template <bool firsts, class View>
void countBlock(View slots, const Tabulation& hash, const PartOf& partOf, PartBlock& b)
{
    std::fill(b.entries.begin(), b.entries.end(), 0);
    std::fill(b.last.begin(), b.last.end(), b.from - 1);
    for (int32_t i = b.from; i < b.to; ++i) {
        const int32_t v = slots.value(static_cast<size_t>(i));
        if constexpr (View::linksInX)
            slots.x(static_cast<size_t>(i)) = v;
        const size_t p = partOf(hash(v));
        if constexpr (firsts)
            b.first[p] = b.last[p] < b.from ? i : b.first[p];
        b.entries[p] += entriesOf(static_cast<uint32_t>(i - b.last[p]));
        b.last[p] = i;
    }
}

// The counted blocks, in slot order, joined: each part's entries from its
// start, into start[p + 1], and where each block's steps go in its part and
// the part's slot before it; gives a part's entries, at most. A block
// counted its first step of each part from the slot before the block, and
// takes the entries of the step from the part's slot before instead.
inline size_t joinBlocks(std::span<PartBlock> blocks, std::span<uint32_t> start)
{
    size_t largest = 0;
    for (size_t p = 0; p + 1 < start.size(); ++p) {
        uint32_t at = 0;
        int32_t before = -1;
        for (PartBlock& b : blocks) {
            uint32_t mine = b.entries[p];
            if (b.holds(p) && before != b.from - 1)
                mine += entriesOf(static_cast<uint32_t>(b.first[p] - before)) -
                        entriesOf(static_cast<uint32_t>(b.first[p] - b.from + 1));
            b.entries[p] = at;
            at += mine;
            b.first[p] = before;
            if (b.holds(p))
                before = b.last[p];
        }
        start[p + 1] = at;
        largest = std::max<size_t>(largest, at);
    }
    for (size_t p = 0; p + 1 < start.size(); ++p)
        start[p + 1] += start[p];
    return largest;
}

// List: the steps of one counted block's slots, each part's where the join
// put them.
template <class View>
void listBlock(View slots, std::span<const uint32_t> start, const Tabulation& hash, const PartOf& partOf, PartBlock& b,
               uint16_t* steps)
{
    std::vector<int32_t>& latest = b.first;
    std::vector<uint32_t>& end = b.entries;
    for (size_t p = 0; p < end.size(); ++p)
        end[p] += start[p];
    for (int32_t i = b.from; i < b.to; ++i) {
        const size_t p = partOf(hash(slots.value(static_cast<size_t>(i))));
        auto step = static_cast<uint32_t>(i - latest[p]);
        latest[p] = i;
        uint32_t& k = end[p];
        for (; step > stepMost; step -= stepMost)
            steps[k++] = 0;
        steps[k++] = static_cast<uint16_t>(step);
    }
}

// Count: the slots in blocks, a block each for the caller and up to
// `together` of the run's helpers, each block's parts counted.
template <class View>
std::vector<PartBlock> countBlocks(View slots, const Tabulation& hash, const PartOf& partOf, size_t parts,
                                   Helpers& helpers, int32_t together)
{
    Team team(helpers, together);
    const int64_t stored = static_cast<int64_t>(slots.size()), threads = team.size() + 1;
    std::vector<PartBlock> blocks;
    blocks.reserve(static_cast<size_t>(threads));
    for (int64_t k = 0; k < threads; ++k)
        blocks.emplace_back(parts, static_cast<int32_t>(stored * k / threads),
                            static_cast<int32_t>(stored * (k + 1) / threads));
    if (threads == 1)
        countBlock<false>(slots, hash, partOf, blocks.front());
    else {
        const auto count = [&](int32_t k, const Team::Stop&) {
            countBlock<true>(slots, hash, partOf, blocks[static_cast<size_t>(k)]);
        };
        team.together(count);
    }
    return blocks;
}

// X of the slots, in parts chosen by the top `bits` bits of `hash`, at most
// mostPartBits; each part's table within a budget as `budget` starts. The
// caller and up to `together` of the run's helpers count the slots, a block
// at a time; then the caller and as many of those helpers as have linkers
// whose tables take `linkersRoom` bytes at most list the slots and link the
// parts. A linker's table takes the distinct values of tableShares average
// parts' slots, or of the largest part's where that is fewer: a value that
// fills much of the case puts all its slots in one part, without more
// distinct values than another's, and a part of more gives up, as values
// crafted against the hash alone make one. The team that lists and links
// starts once the steps and the caller's linker have their room, so that
// its threads take none of it. The helpers that `faults` names and the team
// leaves fault in the pages of the steps ahead of the list.
template <class View>
bool tryParts(View slots, const Tabulation& hash, int32_t bits, Helpers& helpers, int32_t together,
              const FaultPlan& faults, ProbeBudget budget = ProbeBudget(), size_t linkersRoom = SIZE_MAX)
{
    const size_t parts = size_t{1} << bits;
    const PartOf partOf(bits);

    // Count: each part's entries, steps of 0 included, from its start.
    std::vector<PartBlock> blocks = countBlocks(slots, hash, partOf, parts, helpers, together);
    std::vector<uint32_t> start(parts + 1, 0);
    const size_t largest = joinBlocks(blocks, start);
    const size_t tableSlots = std::min(largest, tableShares * (start[parts] / parts) + 1);

    // List: each part's steps, a block at a time.
    const Room<uint16_t> steps(start[parts]);
    PartLinker mine(tableSlots);
    Team team(helpers, static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(together),
                                                             linkersRoom / PartLinker::bytesFor(tableSlots))));
    {
        const FaultAhead ahead(helpers, faults.teamFor(steps.region().bytes), {steps.region()});
        Shares next(blocks.size());
        const auto list = [&](int32_t, const Team::Stop& stop) {
            for (size_t b = next.next(stop); b < next.size(); b = next.next(stop))
                listBlock(slots, start, hash, partOf, blocks[b], steps.get());
        };
        team.together(list);
    }
    blocks = {};

    // Link: each part's slots, read back from its steps, linked by its table.
    return linkParts(start, std::span<const uint16_t>(steps.get(), start[parts]), slots, hash, bits, tableSlots,
                     mine, team, budget);
}

constexpr size_t sampleSlots = size_t{1} << 16; // slots of the sample, which tells whether the parts pay,
constexpr size_t sampleRun = 64;                // in runs of this many, spread evenly over the case
constexpr int32_t fewMost = 1 << 13;            // values in the sample, at most, for few
// A part may hold at most unevenMost times its even share of the sample's
// distinct values, as a part's largest table takes four times what the
// average part holds, and unevenSlack more, for the chance spread of small
// shares: with the most parts a share of the sample is 4 values or fewer.
// A linker's table takes tableShares times the average part's at least: a
// part that holds more than that gives up, and the build is made again
// with a fresh hash, as random values never make one.
constexpr int32_t unevenMost = 1 << (mostTableBits - partSlotBits);
constexpr int32_t unevenSlack = 32;

// What a sample of the case, runs of slots spread evenly over all of it,
// holds under `hash`: its distinct values, as the buckets of their hashes'
// low 16 bits tell, and the most of them in one of the parts that `bits`
// bits of the hash choose; a value that fills much of the case counts once.
struct Sample {
    int32_t buckets = 0;
    int32_t largest = 0;
};

template <class View>
Sample sampleOf(View slots, const Tabulation& hash, int32_t bits)
{
    const size_t runs = std::max<size_t>(sampleSlots / sampleRun, 1);
    std::array<uint64_t, (1 << 16) / 64> seen{};
    std::vector<int32_t> inPart(size_t{1} << bits, 0);
    const PartOf partOf(bits);
    Sample s;
    for (size_t r = 0; r < runs; ++r) {
        const size_t from = slots.size() > sampleSlots ? r * (slots.size() - sampleRun) / (runs - 1) : r * sampleRun;
        for (size_t i = from; i < std::min(from + sampleRun, slots.size()); ++i) {
            const uint32_t h = hash(slots.value(i));
            uint64_t& w = seen[(h & 0xffff) / 64];
            const uint64_t bit = uint64_t{1} << (h % 64);
            if ((w & bit) == 0) {
                w |= bit;
                ++s.buckets;
                s.largest = std::max(s.largest, ++inPart[partOf(h)]);
            }
        }
    }
    return s;
}

// Whether the sample tells that the case's values are few: some fewMost
// distinct ones at most.
template <class View>
bool fewValues(View slots, const Tabulation& hash)
{
    return sampleOf(slots, hash, 0).buckets <= fewMost;
}

// Whether the sample tells that building X in parts chosen by `bits` bits
// of `hash` pays, where one table would touch memory at random for nearly
// every slot: where it holds more than some fewMost distinct values, and
// those are about even over the parts. Where the values are few, their
// entries in one table stay in the cache, and the values that repeat are
// met again while in it, while the parts would touch X at random still: at
// 10^7 values from an alphabet of 4000 the parts took 1.7 times as long as
// the table, from one of 16000 0.93 times, and from 2^20 or more half as
// long. Parts far from even in their distinct values, as values crafted
// against the hash make them, would hold more than their tables take.
template <class View>
bool partsPay(View slots, const Tabulation& hash, int32_t bits)
{
    const Sample s = sampleOf(slots, hash, bits);
    return s.buckets > fewMost && s.largest <= unevenMost * (s.buckets >> bits) + unevenSlack;
}

} // namespace unique
