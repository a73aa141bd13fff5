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
// case and so gone after all of them, has the helpers that the plan gives
// the case's room give the slots' pages back (faults.hpp), ends the helper
// threads that wait for a team and unmaps the slots' room; and a
// case whose slots' room is mapped gives back the blocks of the heap kept
// for the next case too (memory.hpp), so that all its memory goes back to
// the system before the next header is read, where a smaller case, whose
// fresh pages would cost it more, keeps them.
class CaseArrays {
public:
    // `slots` emptied, with room for the case's stored slots where the
    // system grants it, its pages faulted in ahead of the values by the
    // helpers that the plan gives them. Where the plan lays the slots apart,
    // they take a room of their own instead, asked for whole, both of its
    // halves faulted in ahead at once; where the system refuses it, they lie
    // side by side.
    CaseArrays(const CasePlan& plan, Slots& slots, Helpers& helpers)
        : room(slots), stored(plan.size.stored), values(static_cast<size_t>(plan.size.values)),
          apartRoom(plan.layout == Layout::apart ? roomApart(stored) : std::nullopt),
          reserved(!apartRoom && roomForSlots(slots, stored)), run(helpers),
          team(plan.slotFaults.teamFor(stored * sizeof(int32_t))),
          dropTeam(plan.slotDrops.teamFor(stored * sizeof(Slot)))
    {
    }

    CaseArrays(const CaseArrays&) = delete;
    CaseArrays& operator=(const CaseArrays&) = delete;

    ~CaseArrays()
    {
        ahead.reset();
        givePagesBack(run, dropTeam, apartRoom ? apartRoom->region() : roomSideBySide());
        run.release();
        giveBack(room);
        if (stored * sizeof(Slot) >= mapFrom)
            giveBackKept();
    }

    // Whether the slots lie apart, in a room of their own.
    bool apart() const { return apartRoom.has_value(); }

    // The slots apart, where they are.
    Apart slotsApart() const { return Apart(apartRoom->all()); }

    // The reader has stored `n` values. The helpers that fault in the pages
    // start at the first report, once any team that stores them has its
    // threads, and stop with the last: a thread started or joined while
    // others fault in pages waits for the system's lock on the mappings, and
    // a team of four took some 17 ms to start so. The rounds report 0 values
    // as they start, so that the pages are faulted in ahead of the first
    // round's stores, whose threads would otherwise fault them in at once,
    // each fault then costing several times as much: on 15 processors the
    // values of cases of 2*10^6 took 5.0 ms to read against 6.0 with the
    // helpers started after the first round, at 21 ms of CPU time against
    // 27, and of 10^7 values 14.9-15.5 ms against 16.1-17.5.
    void reached(size_t n)
    {
        if (n >= values) {
            ahead.reset();
            return;
        }
        if (!ahead)
            startFaults();
        ahead->reached(n * (apartRoom ? sizeof(int32_t) : sizeof(Slot)));
    }

    // Once the values are in: the pages left are the linker's to fault in.
    void valuesIn() { ahead.reset(); }

private:
    void startFaults()
    {
        if (apartRoom) {
            const Apart apart = slotsApart();
            const Region xs = regionOf(&apart.x(0), stored), vs = regionOf(&apart.value(0), stored);
            ahead.emplace(run, team, std::initializer_list<Region>{xs, vs}, slotsAhead);
        } else {
            ahead.emplace(run, team, std::initializer_list<Region>{roomSideBySide()}, slotsAhead);
        }
    }

    // The room of the slots side by side, where it was granted whole before
    // the values came; none where they take room as they come.
    Region roomSideBySide() const { return regionOf(room.data(), reserved ? room.capacity() : 0); }

    static std::optional<Room<Slot>> roomApart(size_t n)
    {
        try {
            return std::optional<Room<Slot>>(std::in_place, n, Reads::atRandom);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }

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
    size_t values;
    std::optional<Room<Slot>> apartRoom; // of the slots where they lie apart
    bool reserved;                       // and so the slots never moved while the values come
    Helpers& run;
    int32_t team;     // of the helpers that fault in the slots' pages
    int32_t dropTeam; // and of those that give them back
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
