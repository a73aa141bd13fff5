// The arrays of a case, which the case loop owns: for a case that fits in
// the cache, the table that links X and the marks kept from case to case
// (KeptArrays); for a larger one, the room of its slots, asked for as the
// header is read, its pages faulted in by helpers while the values are read
// (CaseArrays).
#pragma once

#include "faults.hpp"
#include "helpers.hpp"
#include "memory.hpp"
#include "plan.hpp"
#include "prefix.hpp"
#include "previous.hpp"
#include "slots.hpp"

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace unique {

// Bytes past the slots read whose pages are faulted in ahead: what a header
// that claims more values than follow makes resident, at most, beyond what
// comes.
constexpr size_t slotsAhead = size_t{1} << 26;

// Room for every stored slot is asked for at once, so that the slots are
// never copied as they come: a large array is mapped, and only what the
// values fill is touched. A header may claim more values than follow, so a
// refusal is no error yet: the slots then take room as they come.
//
// When the case is done, the CaseArrays, made before any other room of the
// case and so gone after all of them, gives the slots' room back; and a
// case whose slots' room is mapped gives back the blocks of the heap kept
// for the next case too (memory.hpp), so that all its memory goes back to
// the system before the next header is read, where a smaller case, whose
// fresh pages would cost it more, keeps them.
class CaseArrays {
public:
    // `slots` emptied, with room for the case's stored slots where the
    // system grants it, its pages faulted in ahead of the values by the
    // helpers that the plan gives them. Where the plan lays the slots apart
    // and the room is granted, they take it whole, both of its halves
    // faulted in ahead at once.
    CaseArrays(const CasePlan& plan, Slots& slots, Helpers& helpers)
        : room(slots), stored(plan.size.stored), reserved(roomForSlots(slots, stored)),
          apartHere(reserved && plan.layout == Layout::apart)
    {
        const int32_t team = plan.faults.teamFor(stored * sizeof(int32_t));
        if (apartHere) {
            slots.resize(stored);
            const Apart apart(slots);
            const Region xs = regionOf(&apart.x(0), stored), values = regionOf(&apart.value(0), stored);
            ahead.emplace(helpers, team, std::initializer_list<Region>{xs, values}, slotsAhead);
        } else {
            ahead.emplace(helpers, team,
                          std::initializer_list<Region>{regionOf(slots.data(), reserved ? slots.capacity() : 0)},
                          slotsAhead);
        }
    }

    CaseArrays(const CaseArrays&) = delete;
    CaseArrays& operator=(const CaseArrays&) = delete;

    ~CaseArrays()
    {
        ahead.reset();
        giveBack(room);
        if (stored * sizeof(Slot) >= mapFrom)
            giveBackKept();
    }

    // Whether the slots lie apart; they then take their room whole.
    bool apart() const { return apartHere; }

    // The reader has stored `n` values.
    void reached(size_t n) { ahead->reached(n * (apartHere ? sizeof(int32_t) : sizeof(Slot))); }

    // Once the values are in: the pages left are the linker's to fault in.
    void valuesIn() { ahead.reset(); }

private:
    static bool roomForSlots(Slots& slots, size_t n)
    {
        slots.clear();
        try {
            slots.reserve(n);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    Slots& room;
    size_t stored;
    bool reserved; // and so never moved while the values come
    bool apartHere;
    std::optional<FaultAhead> ahead;
};

// The marks of the slots that repeat and the table that links X for a case
// that fits in the cache, kept from case to case and grown to the largest
// such case, so that a case no larger than those before allocates nothing
// but what its slots take.
class KeptArrays {
public:
    // The answers of the case whose stored slots are `slots`, as `plan`
    // says: their X linked, and the slots turned into what ranges read.
    PrefixAnswers<Interleaved> link(Interleaved slots, const CasePlan& plan, Hashing& hashing, Helpers& helpers)
    {
        const size_t entries = tableEntries(slots.size());
        if (table.size() < entries)
            table.resize(entries);
        linkPrevious(slots, plan.link(slots, hashing.current()), hashing, helpers, std::span(table).first(entries));
        return PrefixAnswers<Interleaved>(slots, marks, helpers, plan.prefixTeam);
    }

private:
    std::vector<int32_t> table;
    RepeatMarks marks;
};

} // namespace unique
