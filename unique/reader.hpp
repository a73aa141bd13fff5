// The solver's input: whitespace-separated decimal integers from standard
// input, each with an optional sign, in the signed 32-bit range; and the
// values of a case, padded.
#pragma once

#include "../common/filter.hpp"
#include "../common/input.hpp"
#include "kernels.hpp"
#include "memory.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <new>
#include <span>

namespace unique {

// A plain number is parsed 8 bytes at a time from the bytes at hand, which
// are read in blocks of 256 KiB, or many at a time by the chosen kernel of
// numbers.hpp; anything else a byte at a time.
class Reader {
public:
    // Before it waits for input, `owed` is written out. The numbers that
    // numbers() and pairs() take are parsed by `kernel`.
    explicit Reader(kit::Writer& owed, ParseNumbers kernel = chosenNumbers())
        : in(size, lookahead, owed), parse(kernel)
    {
    }

    // Nearly every number stands whole in the buffer after one whitespace
    // byte, has at most 15 digits and ends at whitespace: that is read here,
    // and anything else by general().
    [[gnu::always_inline]] int32_t number()
    {
        const char* s = in.at();
        if (in.end() - s < lookahead) [[unlikely]]
            return general();
        int32_t v = 0;
        const char* e = PlainNumbers::one(s, v);
        if (e == nullptr) [[unlikely]]
            return general();
        in.skipTo(e);
        return v;
    }

    // Up to to.size() of the next numbers, those that stand plain and whole
    // in the bytes at hand, into `to`; how many, perhaps none, when the next
    // is not plain or not at hand. It never reads input: number() reads on
    // after them.
    int32_t numbers(std::span<int32_t> to)
    {
        const Parsed r = parse(in.at(), in.end(), to.data(), static_cast<int32_t>(to.size()));
        in.skipTo(r.stop);
        return r.count;
    }

    // As numbers(), an even count of them: the next pairs.
    int32_t pairs(std::span<int32_t> to)
    {
        const Parsed r = parse(in.at(), in.end(), to.data(), static_cast<int32_t>(to.size() & ~size_t{1}));
        in.skipTo(r.count % 2 ? r.lastStart : r.stop);
        return r.count & ~1;
    }

    // The line of the number read last.
    int64_t lineNumber() { return in.line(); }

    // Whether reading the next two numbers may wait for input; see
    // kit::Input::pairMayWait().
    bool mayWait() { return !in.pairAtHand() && in.pairMayWait(); }

    // Takes the line end after the closing header. A seekable input is left
    // just past it, so that whatever follows is there for the next reader.
    void leave()
    {
        in.dropLineEnd();
        in.leave();
    }

private:
    static constexpr ptrdiff_t lookahead = PlainNumbers::lookahead;
    static constexpr size_t size = 1 << 18;

    // Any number, past any whitespace, however long, a byte at a time.
    int32_t general()
    {
        int c = skipSpace();
        if (c == EOF)
            throw kit::InputError(kit::onLine(in.lastLine(), "input ended before the closing \"0 0\" line"));
        return kit::decimal(c, [this] { return in.advance(); }, [this] { return in.line(); });
    }

    // Past white space to the next byte, with at least `lookahead` bytes at
    // hand where the input has them; EOF at the end of input.
    int skipSpace()
    {
        for (;; in.skipTo(in.at() + 1)) {
            if (in.end() - in.at() < lookahead) {
                in.refill();
                if (in.at() == in.end())
                    return EOF;
            }
            if (const auto c = static_cast<unsigned char>(*in.at()); !kit::isSpace(c))
                return c;
        }
    }

    kit::Input in;
    ParseNumbers parse;
};

constexpr int32_t maxValues = int32_t{1} << 30;      // the largest padded length
constexpr int32_t batch = 256; // numbers parsed at a time

// The smallest power of two not below M, 1 for M <= 1.
inline int32_t paddedLength(int32_t M)
{
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(max(M, 1))));
}

// The stored slots of a case of M values padded to `padded`: the values
// and, short of a whole power of two, the first filler slot.
inline size_t storedSlots(int32_t M, int32_t padded)
{
    return static_cast<size_t>(std::min(int64_t{max(M, 0)} + 1, int64_t{padded}));
}

// Bytes past the values read whose pages are faulted in ahead, in the room
// of the values and beside them: what a header that claims more values than
// follow makes resident, at most, beyond what comes.
constexpr size_t valuesAhead = size_t{1} << 26;

// The M values of a case, then -1 up to `padded` slots, of which only the
// first filler slot is stored: each later one follows another -1, so that
// its X is its own slot, the largest X can be, and a range that reaches it
// has its maximum there. Room for every stored slot is asked for at once,
// so that the values are never copied as they come in: a large array is
// mapped, and only what the values fill is touched. A header may claim more
// values than follow, so a refusal is no error yet: the values then take
// room as they come. `raw` keeps its room from case to
// case until a case too large for the cache gives it back.
//
// The pages of a large room, and those of `beside`, room of 4 bytes a slot
// that is written once the values are in, are faulted in ahead of the values
// as they come, valuesAhead bytes at most.
inline void readValues(Reader& in, int32_t M, int32_t padded, Array<int32_t>& raw, std::span<int32_t> beside = {})
{
    raw.clear();
    bool reserved = false; // and so never moved while the values come
    try {
        raw.reserve(storedSlots(M, padded));
        reserved = true;
    } catch (const std::bad_alloc&) {
    }
    FaultAhead ahead({regionOf(raw.data(), reserved ? raw.capacity() : 0), regionOf(beside.data(), beside.size())},
                     valuesAhead);
    std::array<int32_t, batch> some;
    for (int32_t i = 0; i < M;) {
        int32_t n = in.numbers(std::span(some).first(static_cast<size_t>(std::min(M - i, batch))));
        if (n == 0)
            some[0] = in.number(), n = 1;
        raw.insert(raw.end(), some.begin(), some.begin() + n);
        i += n;
        ahead.reached(static_cast<size_t>(i) * sizeof(int32_t));
    }
    if (raw.size() < static_cast<size_t>(padded))
        raw.push_back(-1);
}

} // namespace unique
