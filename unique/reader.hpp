// The solver's input: whitespace-separated decimal integers from standard
// input, each with an optional sign, in the signed 32-bit range; and the
// values of a case read into an array.
#pragma once

#include "../common/filter.hpp"
#include "../common/input.hpp"
#include "memory.hpp"
#include "numbers.hpp"
#include "slots.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstddef>
#include <span>

namespace unique {

// A plain number is parsed 8 bytes at a time from the bytes at hand, which
// are read in blocks of up to 1 MiB, or many at a time by the chosen kernel
// of numbers.hpp; anything else a byte at a time.
class Reader {
public:
    // Before it waits for input, `owed` is written out. The numbers that
    // numbers() and pairs() take are parsed by `kernel`, the run's choice.
    Reader(kit::Writer& owed, ParseNumbers kernel)
        : in(bytes, lookahead, owed), parse(kernel)
    {
        // Through the pipe of 64 KiB that a writer such as cat fills, the
        // rounds of a case of 10^7 values held a few reads each, and the case
        // took 0.77-0.87 s; with 1 MiB, 0.33-0.36.
        kit::widenInputPipe(size_t{1} << 20);
    }

    // Nearly every number stands whole in the buffer after one whitespace
    // byte, is plain (numbers.hpp) and ends at whitespace: that is read here,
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
        in.skipTo(pairsStop(r));
        return r.count & ~1;
    }

    // The bytes at hand, for a caller that parses them with numbersKernel(), and
    // skipTo() past those it used.
    const char* at() const { return in.at(); }
    const char* end() const { return in.end(); }
    void skipTo(const char* q) { in.skipTo(q); }
    ParseNumbers numbersKernel() const { return parse; }

    // Keeps the bytes at hand and reads what is there after them, never
    // waiting.
    void readThere() { in.refill(false); }

    // Reading ahead of `cut` while threads parse the bytes before it, and
    // then on from `q`, before the cut, the line ends from `from` to q
    // counted by them (kit::Input).
    bool aheadFrom(const char* cut) { return in.aheadFrom(cut); }
    void readAhead() { in.readAhead(); }
    void dropAhead() { in.dropAhead(); }
    void resumeAt(const char* from, const char* q, int64_t lineEnds)
    {
        in.countedTo(from, q, lineEnds);
        in.resumeAt(q);
    }

    // The line of the number read last.
    int64_t lineNumber() { return in.line(); }

    // Takes the line end after the closing header. A seekable input is left
    // just past it, so that whatever follows is there for the next reader.
    void leave()
    {
        in.dropLineEnd();
        in.leave();
    }

    // Bytes at hand, at most, and so the most that a round of the helpers
    // takes: with 256 KiB, as each round wakes the team, rounds took cases of
    // 10^7 values 0.92-1.04 times as long as the main thread's chunks that
    // helpers answered beside it, with 2 MiB 0.69-0.72 times. On one core,
    // cases of 2*10^6 values and many small cases took 0.99-1.01 times as
    // long as with 256 KiB.
    static constexpr size_t bytes = 1 << 20;

private:
    static constexpr ptrdiff_t lookahead = PlainNumbers::lookahead;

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

constexpr int32_t batch = 256; // numbers parsed at a time

// Told nothing of how far the values are.
struct NoProgress {
    void operator()(size_t) const {}
};

// Up to to.size() of the next numbers into `to`, at least one: those at
// hand that stand plain and whole, or else the next number as it comes;
// how many.
inline int32_t readBatch(Reader& in, std::span<int32_t> to)
{
    const int32_t n = in.numbers(to);
    if (n > 0)
        return n;
    to[0] = in.number();
    return 1;
}

// The values of a case of `size`, a batch at a time, each batch given to
// `store(from, values)`, and `reached(n)` told the n values stored so far.
template <class Store, class Progress>
void readBatches(Reader& in, const CaseSize& size, Store&& store, Progress&& reached)
{
    std::array<int32_t, batch> some;
    for (int32_t i = 0; i < size.values;) {
        const int32_t n = readBatch(in, std::span(some).first(static_cast<size_t>(std::min(size.values - i, batch))));
        store(static_cast<size_t>(i), std::span<const int32_t>(some.data(), static_cast<size_t>(n)));
        i += n;
        reached(static_cast<size_t>(i));
    }
}

// The values of a case of `size`, appended to `slots`, emptied first, as
// they come, and then its first filler slot where it has one (slots.hpp);
// each time a batch is in, `reached(n)` is told the n values stored so far.
// slots keeps whatever room it has. A function of its own, never inlined:
// inlined into the case loop, a value read alone took some 9 instructions
// more.
template <class Progress = NoProgress>
[[gnu::noinline]] void readValues(Reader& in, const CaseSize& size, Slots& slots, Progress&& reached = {})
{
    slots.clear();
    const auto store = [&slots](size_t from, std::span<const int32_t> values) {
        slots.resize(from + values.size()); // their X left for the build of X
        Slot* const to = slots.data() + from;
        for (size_t k = 0; k < values.size(); ++k)
            to[k].value = values[k];
    };
    readBatches(in, size, store, reached);
    if (slots.size() < size.stored)
        slots.push_back({0, filler});
}

// The values of a case of `size` into the stored slots of `apart`, which
// has their room, and then its first filler slot where it has one.
template <class Progress = NoProgress>
[[gnu::noinline]] void readValues(Reader& in, const CaseSize& size, const Apart& apart, Progress&& reached = {})
{
    const auto store = [&apart](size_t from, std::span<const int32_t> values) {
        std::copy(values.begin(), values.end(), &apart.value(from));
    };
    readBatches(in, size, store, reached);
    if (static_cast<size_t>(size.values) < size.stored)
        apart.value(size.stored - 1) = filler;
}

} // namespace unique
