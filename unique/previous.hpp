// The build of X: for each stored slot i, one plus the slot of the previous
// occurrence of raw[i], 0 for a first occurrence.
//
// X comes from a hash table, or for a large case of many distinct values
// from the tables of its parts (parts.hpp), whose hash is seeded afresh on
// every run. A build that probes past a budget linear in the slots linked
// so far starts again with a fresh seed, and after three such builds X comes from a radix
// sort of the slots by value instead: no values, however chosen, make a case
// slow, and the output never depends on the seed.
#pragma once

#include "hash.hpp"
#include "kernels.hpp"
#include "layout.hpp"
#include "memory.hpp"
#include "parts.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace unique {

constexpr int32_t tableAhead = 16;       // slots whose table entries are fetched ahead
constexpr int32_t tableTries = 3;        // tables built, each with a fresh seed, before X is sorted instead
constexpr int64_t probesPerSlot = 8;     // a table's probes past the home entries, per slot, at most,
constexpr int64_t probesSlack = 1 << 12; // and this many more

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
// reach, so that values crafted against a table cost little before the next:
// probesPerSlot for each slot linked so far and probesSlack more, which
// values that pile up in one place exceed within some hundred slots, and
// random ones, whose probes a slot grow with the table's load, are no nearer
// to early than late.
// A function of its own, called once a case: inlined into the case loop, its
// loop lost registers to it.
[[gnu::noinline]] inline bool linkByProbing(std::span<const int32_t> raw, std::span<int32_t> X,
                                            std::span<int32_t> last, const Tabulation& hash)
{
    const auto stored = static_cast<int32_t>(raw.size());
    const size_t entries = last.size();
    const EntryBits bits(stored);
    const int32_t idxMask = bits.idxMask;
    const auto home = [&](uint32_t h) { return static_cast<size_t>(uint64_t{h} * entries >> 32); };
    const auto valueAt = [&](int32_t i) -> const int32_t& { return raw[static_cast<size_t>(i)]; };
    int64_t budget = probesSlack;
    // Each slot's hash is worked out once, when the slot is `hashAhead`
    // ahead, and kept in `hashes` until its turn.
    constexpr int32_t hashAhead = 2 * tableAhead;
    std::array<uint32_t, hashAhead> hashes;
    for (int32_t i = 0; i < std::min(stored, hashAhead); ++i)
        hashes[static_cast<size_t>(i)] = hash(valueAt(i));
    for (int32_t i = 0; i < stored; ++i) {
        budget += probesPerSlot;
        // Fetch ahead the table entry of a later slot and, once that is at
        // hand, the slot it names, to compare values.
        uint32_t& slotHash = hashes[static_cast<size_t>(i % hashAhead)];
        const uint32_t hv = slotHash;
        if (i + hashAhead < stored) {
            slotHash = hash(valueAt(i + hashAhead));
            prefetch(&last[home(slotHash)]);
        }
        if (i + tableAhead < stored) {
            const uint32_t h = hashes[static_cast<size_t>((i + tableAhead) % hashAhead)];
            if (const int32_t e = last[home(h)]; e != 0 && (e & ~idxMask) == bits.tag(h))
                prefetch(&valueAt((e & idxMask) - 1));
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
// full group passed costing the budget as linkByProbing's probes do. The
// groups are compared by `Groups`, one of the kernels' twins.
template <class Groups>
bool linkByGroups(std::span<const int32_t> raw, std::span<int32_t> X, std::span<int32_t> last,
                         const Tabulation& hash)
{
    const auto stored = static_cast<int32_t>(raw.size());
    const uint64_t groups = last.size() / group;
    const EntryBits bits(stored);
    const int32_t idxMask = bits.idxMask;
    const auto valueAt = [&](int32_t e) { return raw[static_cast<size_t>(std::max((e & idxMask) - 1, 0))]; };
    int64_t budget = probesSlack;
    for (int32_t i = 0; i < stored; ++i) {
        budget += probesPerSlot;
        const int32_t v = raw[static_cast<size_t>(i)];
        const uint32_t h = hash(v);
        const int32_t t = bits.tag(h);
        int32_t* g = last.data() + (h * groups >> 32) * group;
        const Group s = Groups::of(g, t, ~idxMask);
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
        for (Group at = s;; at = Groups::of(g, t, ~idxMask)) {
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
// radix sort on three digits of the values' bits, 11, 11 and 10, from slot
// order, so that equal values stand in slot order and each slot follows the
// one before it. The first pass reads the slots in order, `scratch` and X
// take the sort's halves in turn, and the third pass ends in scratch.
// O(stored) time.
inline void linkBySort(std::span<const int32_t> raw, std::span<int32_t> X, std::span<int32_t> scratch)
{
    constexpr int32_t digitBits = 11, digits = 3;
    constexpr uint32_t digitMask = (1u << digitBits) - 1;
    const auto stored = static_cast<int32_t>(raw.size());
    const auto digit = [&](int32_t slot, int32_t d) {
        return static_cast<uint32_t>(raw[static_cast<size_t>(slot)]) >> (digitBits * d) & digitMask;
    };
    std::vector<std::array<int32_t, (1 << digitBits) + 1>> starts(digits);
    for (int32_t i = 0; i < stored; ++i)
        for (int32_t d = 0; d < digits; ++d)
            ++starts[static_cast<size_t>(d)][digit(i, d) + 1];
    for (auto& s : starts)
        std::partial_sum(s.begin(), s.end(), s.begin());
    int32_t* const s = scratch.data();
    int32_t* const t = X.data();
    for (int32_t i = 0; i < stored; ++i)
        s[starts[0][digit(i, 0)]++] = i;
    for (int32_t k = 0; k < stored; ++k)
        t[starts[1][digit(s[k], 1)]++] = s[k];
    for (int32_t k = 0; k < stored; ++k)
        s[starts[2][digit(t[k], 2)]++] = t[k];
    int32_t before = 0, beforeSlot = -1; // the value of the slot before in the order, and that slot
    for (int32_t k = 0; k < stored; ++k) {
        const int32_t slot = s[k], v = raw[static_cast<size_t>(slot)];
        X[static_cast<size_t>(slot)] = k > 0 && v == before ? beforeSlot + 1 : 0;
        before = v;
        beforeSlot = slot;
    }
}

// Entries of the table for a case of `stored` slots: whole groups, at a load
// of at most 3/4.
constexpr size_t tableEntries(size_t stored)
{
    return (stored + stored / 3 + group) / group * group;
}

// How X was built: from a table, or, once every table tried gave up, by the
// sort.
enum class Linked { byTable, bySort };

// X over raw by `build`, a build with one hash that tells whether it held:
// a build that gives up is made again with a fresh hash, and after tableTries
// builds the slots are sorted, in `scratch` where it has a slot for each,
// else in room of their own.
template <class Build>
Linked builtOrSorted(std::span<const int32_t> raw, std::span<int32_t> X, Hashing& hashing, Build build,
                     std::span<int32_t> scratch = {})
{
    for (int32_t k = 0; k < tableTries; ++k) {
        if (k > 0)
            hashing.redraw();
        if (build(hashing.current()))
            return Linked::byTable;
    }
    if (scratch.size() >= raw.size()) {
        linkBySort(raw, X, scratch);
    } else {
        const Pages<int32_t> room(raw.size());
        const FaultAhead ahead({room.region()});
        linkBySort(raw, X, std::span(room.get(), raw.size()));
    }
    return Linked::bySort;
}

// X over raw, from `last`, room for tableEntries(raw.size()) entries, with
// `link`, linkByGroups or linkByProbing: the table is zeroed before each
// build, and taken for the sort's scratch.
template <auto link>
Linked linkSlots(std::span<const int32_t> raw, std::span<int32_t> X, std::span<int32_t> last, Hashing& hashing)
{
    const auto build = [raw, X, last](const Tabulation& hash) {
        std::fill(last.begin(), last.end(), 0);
        return link(raw, X, last, hash);
    };
    return builtOrSorted(raw, X, hashing, build, last);
}

// X over raw from tables larger than the cache, by linkByProbing: each build
// takes a table mapped afresh, so that the pages that no entry was written to
// are never touched, where zeroing it would touch every one.
inline Linked linkByTables(std::span<const int32_t> raw, std::span<int32_t> X, Hashing& hashing)
{
    const auto build = [raw, X](const Tabulation& hash) {
        const size_t entries = tableEntries(raw.size());
        const Zeros table(entries);
        return linkByProbing(raw, X, std::span(table.get(), entries), hash);
    };
    return builtOrSorted(raw, X, hashing, build);
}

// Stored slots from which the parts are linked by helper threads beside the
// caller, as many as a FaultAhead takes. Each thread's PartLinker holds some
// 0.6 MB, which from 2^23 slots weighs under 0.4 bytes a value, where at
// 2^22 it took a case's peak from 10.9 bytes a value to 11.1. Cases of 10^7
// values then took 0.90-0.92 times as long as linked by the caller alone,
// and the largest case 0.5.
constexpr size_t linkTogetherFrom = size_t{1} << 23;

// X over raw in parts chosen by `bits` bits of the hash, by linkByParts.
inline Linked linkInParts(std::span<const int32_t> raw, std::span<int32_t> X, Hashing& hashing, int32_t bits)
{
    const int64_t probes = probesPerSlot * static_cast<int64_t>(raw.size()) + probesSlack;
    const int32_t helpers = raw.size() >= linkTogetherFrom ? chosenHelpers() : 0;
    const auto build = [raw, X, bits, probes, helpers](const Tabulation& hash) {
        return linkByParts(raw, X, hash, bits, probes, helpers);
    };
    return builtOrSorted(raw, X, hashing, build);
}

constexpr size_t partsFrom = size_t{1} << 19;   // stored slots of the least case built in parts
constexpr size_t sampleSlots = size_t{1} << 16; // the first slots, which tell whether the parts pay
constexpr int32_t fewMost = 1 << 13;            // values in the sample, at most, for few

// Whether a case's first sampleSlots slots tell that building X in parts
// chosen by `bits` bits of `hash` pays, where one table would touch memory
// at random for nearly every slot: where they hold more than some fewMost
// distinct values, as the buckets of their hashes' low 16 bits tell, and
// their parts are about even. Where the values are few, their entries in one
// table stay in the cache, and the values that repeat are met again while in
// it, while the parts would touch X at random still: at 10^7 values from an
// alphabet of 4000 the parts took 1.7 times as long as the table, from one of
// 16000 0.93 times, and from 2^20 or more half as long. Parts far from even,
// as a value that fills much of the case makes them, or values crafted
// against the hash, would hold more than the cache.
inline bool partsPay(std::span<const int32_t> raw, const Tabulation& hash, int32_t bits)
{
    const size_t sample = std::min(raw.size(), sampleSlots);
    std::array<uint64_t, (1 << 16) / 64> seen{};
    std::vector<int32_t> inPart(size_t{1} << bits, 0);
    int32_t largest = 0;
    for (size_t i = 0; i < sample; ++i) {
        const uint32_t h = hash(raw[i]);
        seen[(h & 0xffff) / 64] |= uint64_t{1} << (h % 64);
        largest = std::max(largest, ++inPart[static_cast<size_t>(uint64_t{h} >> (32 - bits))]);
    }
    int32_t buckets = 0;
    for (const uint64_t w : seen)
        buckets += std::popcount(w);
    return buckets > fewMost && static_cast<size_t>(largest) <= 4 * (sample >> bits) + 32;
}

// X's slots for `stored` stored ones: up to a whole block.
constexpr size_t slotsOfX(size_t stored)
{
    return (stored + block - 1) / block * block;
}

// Room for X over `stored` slots, and past them up to a whole block: asked
// for before the case's values are read, so that its pages are faulted in
// beside theirs, or, where the system refuses it then, none yet, as a header
// may claim more values than follow.
inline std::optional<Pages<int32_t>> roomForX(size_t stored)
{
    try {
        return Pages<int32_t>(slotsOfX(stored), Reads::atRandom);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The `stored` slots of the room that roomForX() gave, none where it gave
// none.
inline std::span<int32_t> grantedSlots(const std::optional<Pages<int32_t>>& room, size_t stored)
{
    return room ? std::span(room->get(), stored) : std::span<int32_t>();
}

// X over the stored slots of raw, and past them, up to a whole block, zeros
// that no range reads, in `room` from roomForX(), or room of its own where
// there is none: in parts from partsFrom slots, where they pay; otherwise
// from one table, which below partsFrom slots stays close to the cache: runs
// of cases of 2^18 + 1 values of some 8 copies each took 1.10 times as long
// with the parts, of 2^19 + 1 values 0.94 times.
inline Pages<int32_t> previousSlots(std::span<const int32_t> raw, Hashing& hashing, std::optional<Pages<int32_t>> room)
{
    const size_t stored = raw.size();
    Pages<int32_t> xs = room ? std::move(*room) : Pages<int32_t>(slotsOfX(stored), Reads::atRandom);
    std::fill(xs.get() + stored, xs.get() + slotsOfX(stored), 0);
    if (const int32_t bits = partBits(stored); stored >= partsFrom && partsPay(raw, hashing.current(), bits)) {
        linkInParts(raw, std::span(xs.get(), stored), hashing, bits);
    } else {
        linkByTables(raw, std::span(xs.get(), stored), hashing);
    }
    return xs;
}

} // namespace unique
