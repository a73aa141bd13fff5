// A signed 32-bit number written in plain decimal, by two kernels: the
// standard library's (PlainDecimal), and one with a single branch on the
// number's length (PairDecimal), which puts its four or ten digits together
// two at a time from a table and then stores the ones that count. The Writer
// takes the one chosen at the end of this file.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kit {

// Each kernel's write(p, v) writes v at p, in up to `longest` bytes, and may
// write up to `room` bytes from p; it returns the end of the number.
struct PlainDecimal {
    static constexpr size_t longest = 11; // "-2147483648"
    static constexpr size_t room = longest;

    static char* write(char* p, int32_t v) { return std::to_chars(p, p + longest, v).ptr; }
};

struct PairDecimal {
    static constexpr size_t longest = 11;
    static constexpr size_t room = 11; // the sign, and two bytes and then eight stored at once

    [[gnu::always_inline]] static char* write(char* p, int32_t v)
    {
        *p = '-';
        p += v < 0;
        const uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        // Below 10^4, its four digits from two pairs, then the last `n`. The
        // digits are put together in a register and stored at once: stored
        // a pair at a time into bytes read back whole, they stalled the
        // read until the pairs' stores were done.
        if (u < 10000) {
            const uint32_t four = pairAt(u / 100) | pairAt(u % 100) << 16;
            const uint32_t n = 1 + uint32_t{u >= 10} + uint32_t{u >= 100} + uint32_t{u >= 1000};
            const uint32_t last = four >> (8 * (4 - n));
            std::memcpy(p, &last, 4);
            return p + n;
        }
        // Its ten digits, leading zeros included, from the pairs of its
        // hundreds: the first two, of which the last `m` count, and then the
        // last eight, of which the last n - m count.
        const uint32_t high = u / 100000000, low = u % 100000000;
        const uint32_t a = low / 10000, b = low % 10000;
        const uint64_t eight = uint64_t{pairAt(a / 100)} | uint64_t{pairAt(a % 100)} << 16 |
                               uint64_t{pairAt(b / 100)} << 32 | uint64_t{pairAt(b % 100)} << 48;
        const auto n = static_cast<uint32_t>(lengthOf(u));
        const uint32_t m = n > 8 ? n - 8 : 0;
        const auto first = static_cast<uint16_t>(pairAt(high) >> (8 * (2 - m)));
        const uint64_t rest = eight >> (8 * (8 - (n - m)));
        std::memcpy(p, &first, 2);
        std::memcpy(p + m, &rest, 8);
        return p + n;
    }

private:
    // The two digits of k < 100, the first in the low byte.
    static uint32_t pairAt(uint32_t k)
    {
        uint16_t two;
        std::memcpy(&two, pairs.data() + 2 * k, 2);
        return two;
    }

    // Its digits, 1 to 10: from its bits, one too many at most, which a
    // power of ten then tells.
    static int32_t lengthOf(uint32_t u)
    {
        const auto t = static_cast<size_t>((std::bit_width(u | 1) * 1233) >> 12);
        return static_cast<int32_t>(t) + 1 - static_cast<int32_t>(u < tens[t]);
    }

    static constexpr std::array<uint32_t, 10> tens = {0,      10,      100,      1000,      10000,
                                                      100000, 1000000, 10000000, 100000000, 1000000000};
    static constexpr std::array<char, 200> pairs = [] {
        std::array<char, 200> t{};
        for (int k = 0; k < 100; ++k) {
            t[static_cast<size_t>(2 * k)] = static_cast<char>('0' + k / 10);
            t[static_cast<size_t>(2 * k + 1)] = static_cast<char>('0' + k % 10);
        }
        return t;
    }();
};

// The choice: the pairs write a number in some 30 instructions, where the
// standard library's took some 60 for one of ten digits. The pairs put the
// first digit in the low byte, as stores on a little-endian machine want it.
using Decimal = std::conditional_t<std::endian::native == std::endian::little, PairDecimal, PlainDecimal>;

} // namespace kit
