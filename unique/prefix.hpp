// Every range's answer from what lies at its end: two numbers for each slot,
// worked out once from X in one pass, and the repeat's value beside them.
//
// As X[i] <= i, no slot before a has an X above a - 1: so the largest X from
// slot 0 to b, the slot's `top`, exceeds a exactly when the range a..b
// repeats, and is then the largest X over the range itself, whose slot
// top - 1 is the repeat's earlier occurrence furthest right. A range that
// does not repeat holds only first occurrences exactly when the last slot up
// to b whose X is not 0, the slot's `last`, lies before a. And the repeat's
// value is that of the slot where the top was reached, which X linked to an
// earlier occurrence of its own value: the pass puts it in place of the
// slot's value. So a range reads its end's two numbers, one entry, and its
// end's value, whatever its width.
#pragma once

#include "answer.hpp"
#include "faults.hpp"
#include "helpers.hpp"
#include "max.hpp"
#include "memory.hpp"
#include "prefetch.hpp"
#include "slots.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace unique {

// The room of the answers over `stored` slots: two numbers a slot, top and
// last. X is written to its upper half first, where the pass that turns X
// into the entries reads each slot of X before it writes over it, as entry
// i ends at 2i + 2 <= stored + i + 1.
inline size_t answersRoomOf(size_t stored)
{
    return 2 * stored;
}

// Where X stands in that room.
inline std::span<int32_t> xIn(std::span<int32_t> room)
{
    return room.subspan(room.size() / 2);
}

// Where a reversed range a..b with a > 0 parts, b below 0 counting as 0:
// the start of the widest aligned block of slots that holds a and not b.
inline int32_t split(int32_t a, int32_t b)
{
    const auto h = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(a ^ max(b, 0)))) - 1;
    return a >> h << h;
}

// The answers of a case's ranges, over its entries and the values that the
// pass left in place of the stored values.
class PrefixAnswers {
public:
    // Turns X, in the upper half of `room`, into the entries, and the values
    // `raw` into the repeats' values; both must outlive the answers. Helpers
    // fault in the pages of the entries as they are written.
    PrefixAnswers(std::span<int32_t> room, std::span<int32_t> raw, Helpers& helpers)
        : entries(room.data()), values(raw.data()), stored(static_cast<int32_t>(raw.size()))
    {
        const Region written = regionOf(room.data(), room.size() / 2); // what X does not hold yet
        if (written.bytes >= faultAheadFrom) {
            const FaultAhead ahead(helpers, {written});
            fill(room.data(), xIn(room).data(), raw.data(), stored);
        } else {
            fill(room.data(), xIn(room).data(), raw.data(), stored);
        }
    }

    PrefixAnswers(const PrefixAnswers&) = delete;
    PrefixAnswers& operator=(const PrefixAnswers&) = delete;

    // Asks for what the answer of the range of slots a..b reads.
    [[gnu::always_inline]] void prefetch(Range r) const
    {
        const int32_t at = std::min(max(r.b, 0), stored - 1);
        unique::prefetch(&entries[2 * static_cast<size_t>(at)]);
        unique::prefetch(&values[at]);
    }

    // The answer of the range of slots a..b, a >= 0, b >= -1: a reversed one
    // (b < a) and one that reaches past the stored slots by beyond().
    [[gnu::always_inline]] Answer of(Range r) const
    {
        if (r.a > r.b || r.b >= stored) [[unlikely]]
            return beyond(r);
        const int32_t top = entries[2 * static_cast<size_t>(r.b)], last = entries[2 * static_cast<size_t>(r.b) + 1];
        int32_t verdict = r.a > last ? 0 : -1;
        verdict = r.a < top ? top : verdict;
        return {verdict, values[r.b]};
    }

private:
    // The entries and the repeats' values, from X and the values.
    static void fill(int32_t* entry, const int32_t* X, int32_t* value, int32_t n)
    {
        int32_t top = 0, last = -1, repeated = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x = X[i], v = value[i];
            repeated = x > top ? v : repeated;
            top = max(top, x);
            last = x != 0 ? i : last;
            entry[2 * static_cast<size_t>(i)] = top;
            entry[2 * static_cast<size_t>(i) + 1] = last;
            value[i] = repeated;
        }
    }

    // Past the stored slots each slot i has X = i (slots.hpp), so a range
    // that reaches there repeats the filler unless it is that one slot. A
    // reversed range takes the larger X of the two slots on either side of
    // where it parts, or of slot 0 where a is 0: an X at or before a, which
    // never repeats, and which is 0 where both slots hold first occurrences.
    Answer beyond(Range r) const
    {
        if (r.a <= r.b)
            return r.a < r.b ? Answer{r.b, filler} : Answer{-1, 0};
        if (r.a == 0)
            return {0, 0};
        const int32_t z = split(r.a, r.b);
        const auto repeats = [this](int32_t i) { return i >= stored || entries[2 * static_cast<size_t>(i) + 1] == i; };
        return {repeats(z - 1) || repeats(z) ? -1 : 0, 0};
    }

    const int32_t* entries;
    const int32_t* values;
    int32_t stored;
};

} // namespace unique
