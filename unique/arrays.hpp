// The arrays of a case, which the case loop owns: for a case that fits in
// the cache, X, its table and the marks kept from case to case
// (KeptArrays); for a larger one, its values' room and X's, asked for as
// the header is read, their pages faulted in by helpers while the values
// are read (CaseArrays).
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

// Bytes past the values read whose pages are faulted in ahead, in the room
// of the values and in X's: what a header that claims more values than
// follow makes resident, at most, beyond what comes.
constexpr size_t valuesAhead = size_t{1} << 26;

// Room for every stored slot is asked for at once, so that the values are
// never copied as they come: a large array is mapped, and only what the
// values fill is touched. A header may claim more values than follow, so a
// refusal is no error yet: the values then take room as they come, and X's
// is asked for again once they are in.
//
// When the case is done, the CaseArrays, made before any other room of the
// case and so gone after all of them, gives the values' room back; and a
// case whose values' room is mapped gives back the blocks of the heap kept
// for the next case too (memory.hpp), so that all its memory goes back to
// the system before the next header is read, where a smaller case, whose
// fresh pages would cost it more, keeps them.
class CaseArrays {
public:
    // `raw` emptied, with room for the case's stored slots where the system
    // grants it; X's room likewise; the pages of both faulted in ahead of the
    // values by the helpers that the plan gives them.
    CaseArrays(const CasePlan& plan, Array<int32_t>& raw, Helpers& helpers)
        : values(raw), stored(plan.size.stored), reserved(roomForValues(raw, stored)), x(roomForX(stored)),
          ahead(std::in_place, helpers, plan.faults.teamFor(stored * sizeof(int32_t)),
                std::initializer_list<Region>{regionOf(raw.data(), reserved ? raw.capacity() : 0),
                                              x ? regionOf(x->get(), stored) : Region{nullptr, 0}},
                valuesAhead)
    {
    }

    CaseArrays(const CaseArrays&) = delete;
    CaseArrays& operator=(const CaseArrays&) = delete;

    ~CaseArrays()
    {
        ahead.reset();
        giveBack(values);
        if (stored * sizeof(int32_t) >= mapFrom)
            giveBackKept();
    }

    // The writer has stored `n` values.
    void reached(size_t n) { ahead->reached(n * sizeof(int32_t)); }

    // Once the values are in: X's room, of `stored` slots, asked for again
    // where the system refused it. The pages left are the writer's to fault
    // in.
    Room<int32_t> takeX()
    {
        ahead.reset();
        return x ? std::move(*x) : Room<int32_t>(stored, Reads::atRandom);
    }

private:
    static bool roomForValues(Array<int32_t>& raw, size_t n)
    {
        raw.clear();
        try {
            raw.reserve(n);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    static std::optional<Room<int32_t>> roomForX(size_t n)
    {
        try {
            return Room<int32_t>(n, Reads::atRandom);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }

    Array<int32_t>& values;
    size_t stored;
    bool reserved; // and so never moved while the values come
    std::optional<Room<int32_t>> x;
    std::optional<FaultAhead> ahead;
};

// X, the marks of the slots that repeat and the table that links X for a
// case that fits in the cache, kept from case to case and grown to the
// largest such case, so that a case no larger than those before allocates
// nothing.
class KeptArrays {
public:
    // The answers of the case whose stored slots are `raw`, as `plan` says:
    // its X linked, and raw turned into the repeats' values.
    PrefixAnswers link(std::span<int32_t> raw, const CasePlan& plan, Hashing& hashing, Helpers& helpers)
    {
        const size_t entries = tableEntries(raw.size());
        if (table.size() < entries)
            table.resize(entries);
        if (x.size() < raw.size())
            x.resize(raw.size());
        const std::span<int32_t> X = std::span(x).first(raw.size());
        linkPrevious(raw, X, plan.link(raw, hashing.current()), hashing, helpers, std::span(table).first(entries));
        return PrefixAnswers(X, raw, marks, helpers, plan.prefixTeam);
    }

private:
    std::vector<int32_t> table;
    Array<int32_t> x;
    RepeatMarks marks;
};

} // namespace unique
