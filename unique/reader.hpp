// The solver's input: whitespace-separated decimal integers from standard
// input, each with an optional sign, in the signed 32-bit range.
#pragma once

#include "../common/filter.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>

// Input is read as it comes, in blocks of what is there. A read that would
// wait for input calls beforeWait first, so that nothing owed for the input
// read so far is held back meanwhile; that is checked only when the bytes at
// hand run low, so that a file or a fast pipe is still read in large blocks.
//
// A plain number is parsed 8 bytes at a time. Lines are counted as a block
// is let go, and when a header or a message asks for one, from where the
// last count stopped.
class Reader {
public:
    std::function<void()> beforeWait = [] {};

    // Nearly every number stands whole in the buffer after one whitespace
    // byte, has at most 15 digits and ends at whitespace: that is read here,
    // and anything else by general().
    [[gnu::always_inline]] int32_t number()
    {
        const char* s = p;
        if (end - s < lookahead) [[unlikely]]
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
        p = e;
        return static_cast<int32_t>(negative ? 0 - v : v);
    }

    // The line of the number read last.
    int64_t lineNumber() { return lineAt(p); }

    // Takes the line end after the closing header: the one character after
    // it, and the LF after a CR. A seekable input is left just past it, so
    // that whatever follows is there for the next reader.
    void leave()
    {
        if (const int c = peek(); c != EOF) {
            ++p;
            if (c == '\r' && peek() == '\n')
                ++p;
        }
        kit::giveBack(static_cast<size_t>(end - p));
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
            throw kit::InputError(kit::onLine(kit::lastLine(lineAt(end), endsLine),
                                              "input ended before the closing \"0 0\" line"));
        return kit::decimal(c, [this] { return advance(); }, [this] { return lineAt(p); });
    }

    // Keeps the unread bytes and reads more after them: what is there, or,
    // when no byte is left, whatever comes next.
    void fill()
    {
        if (ended)
            return;
        const bool dry = p == end;
        lineAt(p); // the bytes before p are about to go
        const size_t kept = static_cast<size_t>(end - p);
        std::memmove(io.get(), p, kept);
        p = io.get();
        end = p + kept;
        counted = p;
        if (!kit::inputThere()) {
            if (!dry)
                return;
            beforeWait();
        }
        const size_t n = kit::readInput(io.get() + kept, size - kept);
        ended = n == 0;
        end += n;
        if (n > 0)
            endsLine = end[-1] == '\n';
    }

    int peek()
    {
        if (p == end)
            fill();
        return p == end ? EOF : static_cast<unsigned char>(*p);
    }

    int advance()
    {
        ++p;
        return peek();
    }

    int skipSpace()
    {
        for (;; ++p) {
            if (end - p < lookahead) {
                fill();
                if (p == end)
                    return EOF;
            }
            if (const auto c = static_cast<unsigned char>(*p); !kit::isSpace(c))
                return c;
        }
    }

    // The line that holds the byte at q, at or past where the count stopped.
    // Line ends are summed in byte-wide counters, up to 255 times 32 bytes at
    // a time, which the compiler keeps in vector lanes.
    int64_t lineAt(const char* q)
    {
        while (q - counted >= 32) {
            const ptrdiff_t rounds = std::min<ptrdiff_t>((q - counted) / 32, 255);
            std::array<uint8_t, 32> sums{};
            for (ptrdiff_t k = 0; k < rounds; ++k, counted += 32)
                for (size_t i = 0; i < 32; ++i)
                    sums[i] = static_cast<uint8_t>(sums[i] + (counted[i] == '\n'));
            lines += std::accumulate(sums.begin(), sums.end(), int64_t{0});
        }
        lines += std::count(counted, q, '\n');
        counted = q;
        return lines + 1;
    }

    // The bytes read and not yet used, with room past their end for load().
    std::unique_ptr<char[]> io = std::make_unique<char[]>(size + lookahead);
    const char* p = io.get();
    const char* end = io.get();
    const char* counted = io.get(); // lines are counted up to here
    int64_t lines = 0;               // line ends before `counted`; 2^30 values and queries pass 2^31
    bool ended = false;
    bool endsLine = false; // the last byte read so far is a line end
};

// While it lives, `in` runs `hook` before it waits for input, in place of
// what it ran before.
class BeforeWait {
public:
    BeforeWait(Reader& reader, std::function<void()> hook)
        : in(reader), before(std::exchange(reader.beforeWait, std::move(hook)))
    {
    }
    BeforeWait(const BeforeWait&) = delete;
    BeforeWait& operator=(const BeforeWait&) = delete;
    ~BeforeWait() { in.beforeWait = std::move(before); }

private:
    Reader& in;
    std::function<void()> before;
};
