// The build of X: for each stored slot i, one plus the slot of the previous
// occurrence of its value, 0 for a first occurrence, written beside the
// value (slots.hpp).
//
// X comes from a hash table, for a large case of many distinct values from
// the tables of its parts (parts.hpp), and for a large case of few from the
// tables of its blocks (blocks.hpp), whose hash is seeded afresh on every
// run; the case's plan (plan.hpp) says which. Each try* function is
// one build with one hash, which gives up where a table runs out of its
// budget of probes (hash.hpp); each link* function drives one kind of table
// and builds X whole: a build that gave up is made again with a fresh seed,
// and after three such builds X comes from a radix sort of the slots by
// value instead, so that no values, however chosen, make a case slow, and
// the output never depends on the seed.
#pragma once

#include "blocks.hpp"
#include "faults.hpp"
#include "hash.hpp"
#include "helpers.hpp"
#include "kernels.hpp"
#include "layout.hpp"
#include "memory.hpp"
#include "parts.hpp"
#include "prefetch.hpp"
#include "slots.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

namespace unique {

constexpr int32_t tableAhead = 16; // slots whose table entries are fetched ahead
constexpr int32_t tableTries = 3;  // tables built, each with a fresh seed, before X is sorted instead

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
// past the home entries run out of its ProbeBudget.
// A function of its own, never inlined: inlined into the case loop, its loop
// lost registers to it.
template <class View>
[[gnu::noinline]] bool tryProbing(View slots, std::span<int32_t> last, const Tabulation& hash)
{
    const auto stored = static_cast<int32_t>(slots.size());
    const size_t entries = last.size();
    const EntryBits bits(stored);
    const int32_t idxMask = bits.idxMask;
    const auto home = [&](uint32_t h) { return static_cast<size_t>(uint64_t{h} * entries >> 32); };
    const auto valueAt = [&](int32_t i) -> const int32_t& { return slots.value(static_cast<size_t>(i)); };
    ProbeBudget budget;
    // Each slot's hash is worked out once, when the slot is `hashAhead`
    // ahead, and kept in `hashes` until its turn.
    constexpr int32_t hashAhead = 2 * tableAhead;
    std::array<uint32_t, hashAhead> hashes;
    for (int32_t i = 0; i < std::min(stored, hashAhead); ++i)
        hashes[static_cast<size_t>(i)] = hash(valueAt(i));
    for (int32_t i = 0; i < stored; ++i) {
        budget.slot();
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
            if (!budget.spend())
                return false;
            h = h + 1 == entries ? 0 : h + 1;
        }
        slots.x(static_cast<size_t>(i)) = e & idxMask;
        last[h] = t | (i + 1);
    }
    return true;
}

// X from the open-addressed table `last`, of groups of 16 entries probed a
// group at a time from the value's home group, for a table that fits in the
// cache, where mispredicted branches, not misses, take the time. It holds,
// as tryProbing's does, one plus the latest slot of each value seen so far
// under a tag, 0 in an unused entry. A value's entry is the first unused one
// of the first group that has one, and stays there.
//
// Nearly every slot finds its value's entry as the first whose tag matches
// in the home group, or finds no match and an unused entry there: both are
// taken without a branch that depends on which, since whether a value came
// before is as good as random. Anything else, a tag that matches another
// value or a full group, is probed in full, each entry compared and each
// full group passed costing the budget as tryProbing's probes do. The
// groups are compared by `Groups`, one of the kernels' twins.
template <class Groups, class View>
bool tryGroups(View slots, std::span<int32_t> last, const Tabulation& hash)
{
    const auto stored = static_cast<int32_t>(slots.size());
    const uint64_t groups = last.size() / group;
    const EntryBits bits(stored);
    const int32_t idxMask = bits.idxMask;
    const auto valueAt = [&](int32_t e) { return slots.value(static_cast<size_t>(std::max((e & idxMask) - 1, 0))); };
    ProbeBudget budget;
    for (int32_t i = 0; i < stored; ++i) {
        budget.slot();
        int32_t& x = slots.x(static_cast<size_t>(i));
        const int32_t v = slots.value(static_cast<size_t>(i));
        const uint32_t h = hash(v);
        const int32_t t = bits.tag(h);
        int32_t* g = last.data() + (h * groups >> 32) * group;
        const Group s = Groups::of(g, t, ~idxMask);
        const auto first = static_cast<size_t>(std::countr_zero(s.match | 1u << (group - 1)));
        const int32_t e = g[first];
        const bool found = s.match != 0 && valueAt(e) == v;
        if (found || (s.match == 0 && s.empty != 0)) [[likely]] {
            x = found ? e & idxMask : 0;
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
                else if (!budget.spend())
                    return false;
            }
            if (entry == nullptr && at.empty != 0)
                entry = &g[std::countr_zero(at.empty)];
            if (entry != nullptr) {
                x = *entry & idxMask;
                *entry = t | (i + 1);
                break;
            }
            if (!budget.spend(group))
                return false;
            g = g + group == last.data() + last.size() ? last.data() : g + group;
        }
    }
    return true;
}

// X whatever the values: the slots in the order of their values by a stable
// radix sort on three digits of the values' bits, 11, 11 and 10, from slot
// order, so that equal values stand in slot order and each slot follows the
// one before it. The first pass reads the slots in order, `scratch`, where
// it has a slot for each, or else room of its own, whose pages the helpers
// that `faults` names fault in as it is written, and the slots' X take the
// sort's halves in turn, and the third pass ends in the scratch. O(stored)
// time.
template <class View>
void linkBySort(View slots, Helpers& helpers, const FaultPlan& faults, std::span<int32_t> scratch = {})
{
    constexpr int32_t digitBits = 11, digits = 3;
    constexpr uint32_t digitMask = (1u << digitBits) - 1;
    const auto stored = static_cast<int32_t>(slots.size());
    const auto digit = [&](int32_t slot, int32_t d) {
        return static_cast<uint32_t>(slots.value(static_cast<size_t>(slot))) >> (digitBits * d) & digitMask;
    };
    std::vector<std::array<int32_t, (1 << digitBits) + 1>> starts(digits);
    std::optional<Room<int32_t>> own;
    if (scratch.size() < slots.size())
        scratch = own.emplace(slots.size()).all();
    for (int32_t i = 0; i < stored; ++i)
        for (int32_t d = 0; d < digits; ++d)
            ++starts[static_cast<size_t>(d)][digit(i, d) + 1];
    for (auto& s : starts)
        std::partial_sum(s.begin(), s.end(), s.begin());
    int32_t* const s = scratch.data();
    const auto t = [&](int32_t k) -> int32_t& { return slots.x(static_cast<size_t>(k)); };
    {
        const Region fresh = regionOf(s, own ? slots.size() : 0);
        const FaultAhead ahead(helpers, faults.teamFor(fresh.bytes), {fresh});
        for (int32_t i = 0; i < stored; ++i)
            s[starts[0][digit(i, 0)]++] = i;
    }
    for (int32_t k = 0; k < stored; ++k)
        t(starts[1][digit(s[k], 1)]++) = s[k];
    for (int32_t k = 0; k < stored; ++k)
        s[starts[2][digit(t(k), 2)]++] = t(k);
    int32_t before = 0, beforeSlot = -1; // the value of the slot before in the order, and that slot
    for (int32_t k = 0; k < stored; ++k) {
        const int32_t slot = s[k];
        const int32_t v = slots.value(static_cast<size_t>(slot));
        slots.x(static_cast<size_t>(slot)) = k > 0 && v == before ? beforeSlot + 1 : 0;
        before = v;
        beforeSlot = slot;
    }
}

// How X is built: from a table of groups of entries that stays in or near
// the cache (the kept room's, or one of zeros of its own), from tables too
// large for it probed entry by entry, in blocks, or in parts.
enum class LinkWay { groups, tables, blocks, parts };

struct LinkPlan {
    LinkWay way;
    int32_t partBits;  // of the hash that choose a slot's part
    int32_t team;      // helpers that link the blocks, or count, list and link the parts, beside the caller
    FaultPlan faults;  // of the sort's room and the parts' steps
    size_t linkersRoom; // bytes of the tables of the helpers' part linkers, at most
};

// X over the slots by `build`, a build with one hash that tells whether it held:
// a build that gives up is made again with a fresh hash, and after tableTries
// builds, or at once where no fresh hash is drawn, the slots are sorted, in
// `scratch` where it has a slot for each. With the known seed, values
// crafted against its hash in the last 1% of a case of 10^7 values took
// 2.2 times as long as random values where the table was built thrice.
template <class View, class Build>
void withRetries(View slots, Hashing& hashing, Build build, Helpers& helpers, const FaultPlan& faults,
                 std::span<int32_t> scratch = {})
{
    for (int32_t k = 0; k < tableTries; ++k) {
        if (k > 0 && !hashing.redraw())
            break;
        if (build(hashing.current()))
            return;
    }
    linkBySort(slots, helpers, faults, scratch);
}

// X over the slots from `table`, room for tableEntries(slots.size()) entries that
// stays in or near the cache, by tryGroups with the groups of `Kernel`: the
// table is zeroed before each build, and taken for the sort's scratch.
template <class Kernel = Groups, class View>
void linkByGroups(View slots, std::span<int32_t> table, Hashing& hashing, Helpers& helpers, const FaultPlan& faults)
{
    const auto build = [slots, table](const Tabulation& hash) {
        std::fill(table.begin(), table.end(), 0);
        return tryGroups<Kernel>(slots, table, hash);
    };
    withRetries(slots, hashing, build, helpers, faults, table);
}

// X over the slots from tables larger than the cache, by tryProbing: each build
// takes a table mapped afresh, so that the pages that no entry was written to
// are never touched, where zeroing it would touch every one.
template <class View>
void linkByTables(View slots, Hashing& hashing, Helpers& helpers, const FaultPlan& faults)
{
    const auto build = [slots](const Tabulation& hash) {
        const size_t entries = tableEntries(slots.size());
        const Zeros table(entries);
        return tryProbing(slots, std::span(table.get(), entries), hash);
    };
    withRetries(slots, hashing, build, helpers, faults);
}

// X over the slots in blocks, by tryBlocks, linked by the caller and `team`
// of the run's helpers; where a block gives up, from tables too large for
// the cache instead.
template <class View>
void linkInBlocks(View slots, Hashing& hashing, int32_t team, Helpers& helpers, const FaultPlan& faults)
{
    if (!tryBlocks(slots, hashing.current(), helpers, team))
        linkByTables(slots, hashing, helpers, faults);
}

// X over the slots in parts chosen by `bits` bits of the hash, by tryParts, the
// parts counted, listed and linked by the caller and `team` of the run's
// helpers, whose linkers' tables take `linkersRoom` bytes at most.
template <class View>
void linkInParts(View slots, Hashing& hashing, int32_t bits, int32_t team, Helpers& helpers,
                        const FaultPlan& faults, size_t linkersRoom = SIZE_MAX)
{
    const auto build = [slots, bits, team, &helpers, &faults, linkersRoom](const Tabulation& hash) {
        return tryParts(slots, hash, bits, helpers, team, faults, ProbeBudget(), linkersRoom);
    };
    withRetries(slots, hashing, build, helpers, faults);
}

// X of the stored slots as `how` says; a table of groups in `kept`, where
// the case has the kept room, or else in zeros of its own.
template <class View>
void linkPrevious(View slots, const LinkPlan& how, Hashing& hashing, Helpers& helpers,
                         std::span<int32_t> kept = {})
{
    switch (how.way) {
    case LinkWay::groups:
        if (kept.empty()) {
            const size_t entries = tableEntries(slots.size());
            const Zeros table(entries);
            return linkByGroups(slots, std::span(table.get(), entries), hashing, helpers, how.faults);
        }
        return linkByGroups(slots, kept, hashing, helpers, how.faults);
    case LinkWay::tables:
        return linkByTables(slots, hashing, helpers, how.faults);
    case LinkWay::blocks:
        return linkInBlocks(slots, hashing, how.team, helpers, how.faults);
    case LinkWay::parts:
        return linkInParts(slots, hashing, how.partBits, how.team, helpers, how.faults, how.linkersRoom);
    }
}

} // namespace unique
