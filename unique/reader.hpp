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
#include <cstring>
#include <new>
#include <span>

namespace unique {

// A plain number is parsed 8 bytes at a time from the bytes at hand, which
// are read in blocks of 256 KiB; anything else a byte at a time.
class Reader {
public:
    // Before it waits for input, `owed` is written out.
    explicit Reader(kit::Writer& owed) : in(size, lookahead, owed) {}

    // Nearly every number stands whole in the buffer after one whitespace
    // byte, has at most 15 digits and ends at whitespace: that is read here,
    // and anything else by general().
    [[gnu::always_inline]] int32_t number()
    {
        const char* s = in.at();
        if (in.end() - s < lookahead) [[unlikely]]
            return general();
        auto c = static_cast<unsigned char>(*s);
        if (kit::isSpace(c))
            c = static_cast<unsigned char>(*++s);
        const bool negative = c == '-';
        s += c == '+' || c == '-';
        const uint64_t w = load(s);
        const int32_t n = digits(w);
        uint64_t v = 0;
        int32_t length = n;
        if (n < 8) {
            v = valueOf(w, n);
        } else {
            const uint64_t w2 = load(s + 8);
            const int32_t n2 = digits(w2);
            v = valueOf(w, 8) * tens[static_cast<size_t>(n2)] + valueOf(w2, n2);
            length += n2;
        }
        const char* e = s + length;
        if (length == 0 || length == 16 || !kit::isSpace(static_cast<unsigned char>(*e)) ||
            v > uint64_t{INT32_MAX} + negative) [[unlikely]]
            return general();
        in.skipTo(e);
        return static_cast<int32_t>(negative ? 0 - v : v);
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
    static constexpr ptrdiff_t lookahead = 64; // longer than any plain number
    static constexpr size_t size = 1 << 18;
    static constexpr uint64_t ones = 0x0101010101010101;
    static constexpr std::array<uint64_t, 9> tens = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

    // The 8 bytes from s, the first in the lowest byte; the buffer has room
    // for them past its end, where they are not part of the input.
    static uint64_t load(const char* s)
    {
        uint64_t w = 0;
        std::memcpy(&w, s, sizeof w);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap64(w);
        return w;
    }

    // How many of the bytes of w, from the first, are digits.
    static int32_t digits(uint64_t w)
    {
        const uint64_t x = w ^ (ones * '0'); // digits become 0 to 9
        // The high bit of each byte that is no digit: 0x76 lifts 10 and above
        // to it; a carry out of a byte only reaches bytes after a non-digit.
        const uint64_t other = ((x + ones * 0x76) | x) & (ones * 0x80);
        return other ? std::countr_zero(other) >> 3 : 8;
    }

    // The value of the first n digits of w, 0 <= n <= 8: shifted so that
    // they are the last of 8, behind zeros, then combined in pairs.
    static uint64_t valueOf(uint64_t w, int32_t n)
    {
        uint64_t x = n > 0 ? (w ^ (ones * '0')) << (8 * (8 - n)) : 0;
        x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ff;
        x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffff;
        return (x * 10000 + (x >> 32)) & 0xffffffff;
    }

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
};

constexpr int32_t maxValues = int32_t{1} << 30;      // the largest padded length
constexpr int32_t reservedValues = int32_t{1} << 24; // room asked for before the values are read

// The smallest power of two not below M, 1 for M <= 1.
inline int32_t paddedLength(int32_t M)
{
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(max(M, 1))));
}

// The M values of a case, then -1 up to `padded` slots, of which only the
// first filler slot is stored: each later one follows another -1, so that
// its X is its own slot, the largest X can be, and a range that reaches it
// has its maximum there. Room for up to 2^24 values is asked for at once
// where the system grants it, so that they are seldom copied as they grow.
// Only what the values fill is touched; a header may claim more values than
// follow, so a refusal is no error yet. `raw` keeps its room from case to
// case until a case too large for the cache gives it back.
inline void readValues(Reader& in, int32_t M, int32_t padded, Array<int32_t>& raw)
{
    raw.clear();
    try {
        raw.reserve(static_cast<size_t>(std::min(padded, reservedValues)));
    } catch (const std::bad_alloc&) {
    }
    for (int32_t i = 0; i < M; ++i)
        raw.push_back(in.number());
    if (raw.size() < static_cast<size_t>(padded))
        raw.push_back(-1);
}

} // namespace unique
