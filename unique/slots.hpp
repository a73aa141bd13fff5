// A case's slots: its values padded with the filler -1 to a power-of-two
// length, of which only the values and the first filler slot are stored,
// each with its X beside it; and what every slot past the stored ones
// holds, which each stage that meets such a slot takes from here.
//
// Every filler slot after the first follows another -1, so that its X is
// its own slot, the largest X can be: a range that reaches past the stored
// slots has its maximum at its end b, and its repeat is the filler at slot
// b - 1 whenever b - 1 is a filler slot too.
#pragma once

#include "max.hpp"
#include "memory.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace unique {

constexpr int32_t maxValues = int32_t{1} << 30; // the largest padded length, and so a case's most values
constexpr int32_t filler = -1;                 // the value of every slot past the values

// The sizes of a case whose header announces `count` values (none for a
// count below 0).
struct CaseSize {
    explicit CaseSize(int32_t count)
        : values(max(count, 0)), padded(static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(max(count, 1))))),
          stored(static_cast<size_t>(std::min(int64_t{values} + 1, int64_t{padded})))
    {
    }

    int32_t values; // read from the input
    int32_t padded; // the slots: the smallest power of two not below the values, 1 for none
    size_t stored;  // the values and, short of a whole power of two, the first filler slot
};

// A stored slot: its value and, beside it in 8 bytes, its X, where X[i] is
// one plus the slot of the previous occurrence of the value in slot i (0 for
// a first occurrence); read in with the values, X linked beside them, then
// turned in place by the prefix pass (prefix.hpp) into the top and the
// repeat's value that a range ending there reads, both in one line.
struct Slot {
    int32_t x;     // X, then the top
    int32_t value; // the value, then the repeat's value
};

// The room of a case's stored slots, from pages() as read at random. A slot
// that the array grows by is left as it is, not zeroed: the reader writes its
// value and the build of X its X.
struct SlotAllocator {
    using value_type = Slot;
    template <class U> struct rebind {
        static_assert(std::is_same_v<U, Slot>, "the room of slots only");
        using other = SlotAllocator;
    };
    Slot* allocate(size_t n) { return static_cast<Slot*>(pages(n * sizeof(Slot), Reads::atRandom)); }
    void deallocate(Slot* p, size_t n) { freePages(p, n * sizeof(Slot)); }
    void construct(Slot* p) { ::new (static_cast<void*>(p)) Slot; }
    void construct(Slot* p, const Slot& s) { ::new (static_cast<void*>(p)) Slot(s); }
    bool operator==(const SlotAllocator&) const = default;
};

// A case's stored slots, which grow as its values are read.
using Slots = std::vector<Slot, SlotAllocator>;

// X of a slot i past the stored ones.
constexpr int32_t xPastStored(int32_t i)
{
    return i;
}

} // namespace unique
