// A signed 32-bit number written in plain decimal, by two kernels: the
// standard library's (PlainDecimal), and one with a single branch on the
// number's length (PairDecimal), which writes its four or ten digits two at
// a time from a table and then copies the ones that count. The Writer takes the one chosen
// at the end of this file.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
    static constexpr size_t room = 17; // the sign, and 16 bytes copied at once

    [[gnu::always_inline]] static char* write(char* p, int32_t v)
    {
        *p = '-';
        p += v < 0;
        const uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        // Below 10^4, its four digits from two pairs, then the last `n`.
        if (u < 10000) {
            char four[8];
            std::memcpy(four, pairs.data() + 2 * (u / 100), 2);
            std::memcpy(four + 2, pairs.data() + 2 * (u % 100), 2);
            const size_t n = 1 + size_t{u >= 10} + size_t{u >= 100} + size_t{u >= 1000};
            std::memcpy(p, four + 4 - n, 4);
            return p + n;
        }
        // Its ten digits, leading zeros included, from the pairs of its
        // hundreds, then the last `n` of them.
        const uint32_t high = u / 100000000, low = u % 100000000;
        const uint32_t a = low / 10000, b = low % 10000;
        char digits[32];
        std::memcpy(digits, pairs.data() + 2 * high, 2);
        std::memcpy(digits + 2, pairs.data() + 2 * (a / 100), 2);
        std::memcpy(digits + 4, pairs.data() + 2 * (a % 100), 2);
        std::memcpy(digits + 6, pairs.data() + 2 * (b / 100), 2);
        std::memcpy(digits + 8, pairs.data() + 2 * (b % 100), 2);
        const auto n = static_cast<size_t>(lengthOf(u));
        std::memcpy(p, digits + 10 - n, 16);
        return p + n;
    }

private:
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
// standard library's took some 60 for one of ten digits.
using Decimal = PairDecimal;

} // namespace kit
