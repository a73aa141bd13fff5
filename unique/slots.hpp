// A case's slots: its values padded with the filler -1 to a power-of-two
// length, of which only the values and the first filler slot are stored,
// each with its X beside it or, in the largest cases, apart; the views of
// the two layouts; and what every slot past the stored ones holds, which
// each stage that meets such a slot takes from here.
//
// Every filler slot after the first follows another -1, so that its X is
// its own slot, the largest X can be: a range that reaches past the stored
// slots has its maximum at its end b, and its repeat is the filler at slot
// b - 1 whenever b - 1 is a filler slot too.
#pragma once

#include "max.hpp"
#include "memory.hpp"
#include "prefetch.hpp"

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

// The two layouts of a case's stored slots, each a view of the same room of
// 8 bytes a slot, through which every stage from the build of X on reads and
// writes them: X and the value of a slot side by side, so that a range's
// answer reads one line; or apart, the X of every slot in the room's first
// half and the values in its second, so that the parts' link, which reads
// each slot's value and writes its X at random, touches half the room: the
// count puts each value in its X's place first. The case's plan says which.
class Interleaved {
public:
    static constexpr bool linksInX = false; // the parts' link reads the value beside X

    explicit Interleaved(std::span<Slot> slots) : s(slots.data()), n(slots.size()) {}

    size_t size() const { return n; }
    int32_t& x(size_t i) const { return s[i].x; }
    int32_t& value(size_t i) const { return s[i].value; }
    // Both of slot i, in one line.
    void put(size_t i, int32_t x, int32_t value) const { s[i] = {x, value}; }
    // The lines of slot i asked for; always inline, as prefetch() is, or a
    // call that only asks for lines may be dropped.
    [[gnu::always_inline]] void fetch(size_t i) const { prefetch(s + i); }

private:
    Slot* s;
    size_t n;
};

class Apart {
public:
    static constexpr bool linksInX = true; // the parts' link reads the value that the count put in X's place

    // The room of `slots`, whose size is the case's stored slots.
    explicit Apart(std::span<Slot> slots)
        : xs(reinterpret_cast<int32_t*>(slots.data())), values(xs + slots.size()), n(slots.size())
    {
    }

    size_t size() const { return n; }
    int32_t& x(size_t i) const { return xs[i]; }
    int32_t& value(size_t i) const { return values[i]; }
    void put(size_t i, int32_t x, int32_t value) const { xs[i] = x, values[i] = value; }
    [[gnu::always_inline]] void fetch(size_t i) const { prefetch(xs + i), prefetch(values + i); }

private:
    int32_t* xs;
    int32_t* values;
    size_t n;
};

// Which of the two a case takes.
enum class Layout { interleaved, apart };

// X of a slot i past the stored ones.
constexpr int32_t xPastStored(int32_t i)
{
    return i;
}

} // namespace unique
