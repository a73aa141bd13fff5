// A case's plan: every choice that its stages take, made here from the
// case's size and the run's helpers, and, for the build of X, from a sample
// of its values under the run's hash. The stages take what it decided and
// decide nothing again: which room the case takes and how its slots lie,
// how X is built, whether the ranges go in rounds, every team's size and
// every bound of size.
#pragma once

#include "faults.hpp"
#include "answer.hpp"
#include "hash.hpp"
#include "knobs.hpp"
#include "layout.hpp"
#include "memory.hpp"
#include "parts.hpp"
#include "previous.hpp"
#include "slots.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace unique {

// Bytes from which an array has its pages faulted in ahead of its writer by
// helpers, and the slots' pages given back by them as the case ends, where
// the run has them: run back to back, cases of 2 * 10^6
// values took 0.96-1.00 times as long as without, of 10^7 values 0.95-0.97
// times; after a few idle seconds, cases of 2^26 values 0.77 times as long,
// and the largest case 0.68.
constexpr size_t faultAheadFrom = size_t{1} << 22;

// The parts are counted by a team of all the run's helpers beside the
// caller, whatever the case's size, and listed and linked by as many of them
// as have linkers whose tables take half a byte a stored slot, or 3.5 MiB,
// at most. Each thread's PartLinker holds some 0.5 MB, for the distinct
// values of twice the average part's slots: on 15 processors (eight
// helpers) cases of 2*10^6 random values peaked 3.6 MB above the same run
// on one processor, of 1.1*10^6 values 1.6 MB above and of 7*10^5 values
// 3.2 MB above, 0.2 MB more than with X linked by the caller alone; and
// 2^22 values of which one fills every tenth slot, whose part holds a tenth
// of the case, 3.1-3.5 MB above, its X linked in 12-13 ms by seven helpers
// against 16-18 ms by three whose tables of 1 MB took all that part's
// slots. Their X took some 21 ms linked by the caller alone, 10 ms with
// four helpers and 7.7 ms with eight; at 7*10^5 values 8.2 ms alone and
// 4.0 with eight, and the case 14.5-16.4 ms to its end against 17.5-19.1.
constexpr size_t linkersLeast = size_t{7} << 19;

// Stored slots of the least case whose X is built in parts, where the
// sample says they pay; below it one table stays close to the cache: runs
// of cases of 2^18 + 1 values of some 8 copies each took 1.10 times as long
// with the parts, of 2^19 + 1 values 0.94 times.
constexpr size_t partsFrom = size_t{1} << 19;

// Stored slots from which the prefix pass is made in blocks by a team of
// helpers beside the caller: at 2^30 slots the caller alone took 1.3-1.5 s.
// On 15 processors, against the team from 2^23 slots, cases of 2*10^6
// values took 0.89-0.92 times as long to their end with the team, at
// 1.01-1.03 times the CPU time, 8 cases of 2^19 values 0.93-0.95 times as
// long (1.03 times the CPU time), and 16 cases of 2^18 values 1.07-1.08
// times as long with it from there.
constexpr size_t prefixTogetherFrom = size_t{1} << 19;

// Helpers of the rounds that parse and store a case's values, at most, and
// of those that parse and answer its ranges; the helpers that the values'
// rounds leave fault in the slots' pages ahead of them. On 15 processors
// (eight helpers), with the main thread only reading and writing, the
// values of a case of 10^7 took 16-18 ms with six helpers in rounds and two
// faulting ahead, 18-23 with four and four, and 37-38 with eight and none,
// whose stores then wait on their faults; of a case of 2^26, 96-105, 123
// and 91-99 ms. Its ranges took 33-34 ms with eight helpers and 49-60 with
// four, and of 2^26, 230-239 ms and 362-365.
constexpr int32_t valueHelpersMost = 6;
constexpr int32_t rangeHelpersMost = 8;

// Helpers that give the pages of a case's slots back beside the caller, at
// most (faults.hpp): on 15 processors, the slots of cases of 10^7 values
// given back by the caller and two helpers made them end 82.7 ms from their
// start against 89.2 with their room unmapped alone, at the same CPU time;
// eight helpers gave them back in 2.8-3.0 ms against 3.3-3.4 with three, at
// 15 ms more of it.
constexpr int32_t dropHelpersMost = 2;

// Stored slots from which the ranges answered as read are answered split
// (answer.hpp), where what they read leaves the cache: on one core, cases
// of 2*10^6 values took 0.98-1.02 times as long split as fused, of 2^21
// values 0.98, of 2^22 0.97, of 10^7 0.93, and of 2^20 0.99-1.05.
constexpr size_t splitFrom = size_t{1} << 21;

// How the rounds answer their pieces' ranges and those that no round takes:
// split, whatever the case's size. On 15 processors, cases of 10^7 values
// took 0.95 times the CPU time of fused rounds, at 1.00 times the wall time.
constexpr RunWay roundsWay = RunWay::split;

class CasePlan {
public:
    // The plan of a case of size `of` in a run of `runHelpers` helpers.
    CasePlan(const CaseSize& of, int32_t runHelpers)
        : size(of), kept(of.stored <= static_cast<size_t>(smallMost)), faults{runHelpers, faultAheadFrom},
          prefixTeam(of.stored >= prefixTogetherFrom ? runHelpers : 0),
          valuesTeam(!kept && of.padded >= roundsFrom ? std::min(runHelpers, valueHelpersMost) : 0),
          rangesTeam(!kept && of.padded >= roundsFrom ? std::min(runHelpers, rangeHelpersMost) : 0),
          slotFaults{runHelpers - valuesTeam, faultAheadFrom},
          slotDrops{std::min(runHelpers, dropHelpersMost), faultAheadFrom},
          runWay(of.stored < splitFrom ? RunWay::fused : RunWay::split),
          layout(!kept && of.stored > apartFrom ? Layout::apart : Layout::interleaved), helpers(runHelpers)
    {
    }

    // How X is built over the case's stored slots, once their values are in:
    // in parts where the case is large and a sample under `hash` tells that
    // they pay (parts.hpp); from one table of groups where a table for all
    // the slots takes less than mapFrom bytes, as a case that fits in the
    // cache does: cases of 2^16 + 1 random values took 1.3 times as long a
    // value as those of 2^16 with a table probed entry by entry, whose
    // probes' end is mispredicted about once a slot; from one table larger
    // than the cache where the case is too small for the parts and the
    // sample tells that its values are many, more than the blocks' tables
    // take; otherwise in blocks by all the run's helpers (blocks.hpp). On 15
    // processors the X of 10^7 values from 0..999 took 5.3-6.1 ms in blocks
    // against 32-33 ms from one table larger than the cache, at 22 ms of CPU
    // time against 32, and on one core 17.5-18.2 ms against 31.6-31.8; cases
    // of 450,000 random values took 1.07 times as long with the blocks tried
    // before the table, and with the table alone 0.98 times as long as that
    // (on four processors).
    template <class View>
    LinkPlan link(View slots, const Tabulation& hash) const
    {
        const int32_t bits = partBits(size.stored);
        if (!kept && size.stored >= partsFrom && partsPay(slots, hash, bits))
            return {LinkWay::parts, bits, helpers, faults, std::max(linkersLeast, size.stored / 2)};
        if (kept || tableEntries(size.stored) * sizeof(int32_t) < mapFrom)
            return {LinkWay::groups, 0, 0, faults, 0};
        if (size.stored < partsFrom && !fewValues(slots, hash))
            return {LinkWay::tables, 0, 0, faults, 0};
        return {LinkWay::blocks, 0, helpers, faults, 0};
    }

    CaseSize size;
    bool kept;           // its table and marks in the room kept from case to case
    FaultPlan faults;    // of the case's room
    int32_t prefixTeam;  // helpers of the prefix pass beside the caller
    int32_t valuesTeam;   // helpers of the values' rounds; none: they are read as they come
    int32_t rangesTeam;   // helpers of the ranges' rounds; none: they are answered as read
    FaultPlan slotFaults; // of the slots' room, by the helpers that the values' rounds leave
    FaultPlan slotDrops;  // of the slots' pages given back
    RunWay runWay;       // of the ranges answered as read
    // How the slots lie, where their room is granted whole: apart in a case
    // of more than apartFrom stored slots (knobs.hpp), side by side up to
    // it. On 15 processors, cases of 2^30 values and 10^6 ranges took 6.2 s
    // apart against 7.4 s side by side (21.5 s of CPU time against 26.3);
    // of 2^29 values, which stay side by side, 3.00 s apart against
    // 3.17-3.28, where the answers of as many ranges as values, which read
    // two lines each apart, would take back the gain: cases of 2^26 values
    // and as many ranges took 1.09 times as long apart on one core, and
    // 0.87-1.05 times unpinned.
    Layout layout;

private:
    int32_t helpers;
};

} // namespace unique
