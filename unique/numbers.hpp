// Plain numbers parsed from bytes at hand, many at a time: the kernels behind
// Reader::numbers(), with the reader's own one-number parse as the first of
// them. A plain number is a token of at most 48 bytes that stands whole
// before a white space byte: an optional sign, then digits, of which any
// leading zeros are skipped and at most 10 remain, in the signed 32-bit
// range. Each kernel takes every plain number, whatever its length, and
// Avx2Numbers takes tokens of up to 63 bytes.
// The reader takes anything else a byte at a time, and reports every error.
//
// A kernel's parse(s, limit, to, most) reads the input bytes from s, which
// is white space or the first byte of a token, up to limit, and may read up
// to 64 bytes past limit that are no input. It parses up to `most` numbers
// into `to`, in order, and stops before the first token it does not take, or
// where the bytes left before limit are too few for it to see whether the
// next token is whole. It returns how many it parsed, where it stopped (in
// the white space before the next token, or at its first byte), and where
// the last number parsed began (in the white space before it), so that a
// caller that wants whole pairs can hand an odd one back.
#pragma once

#include "../common/space.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace unique {

struct Parsed {
    int32_t count;
    const char* stop;
    const char* lastStart;
};

// Where a parse that takes whole pairs of numbers stops: before the last
// number parsed where it parsed an odd count, so that the number is read
// again with the one after it.
inline const char* pairsStop(const Parsed& r)
{
    return r.count % 2 != 0 ? r.lastStart : r.stop;
}

// A kernel's parse, as the reader takes it.
using ParseNumbers = Parsed (*)(const char*, const char*, int32_t*, int32_t);

// A number at a time, 8 bytes at a time: the reader's own parse, for any
// processor. It takes one white space byte and a plain number before a white
// space byte: its leading zeros skipped 8 at a time, then those left in the
// next 8 bytes at once, all but the last digit, and then up to 15 digits.
struct PlainNumbers {
    static constexpr ptrdiff_t lookahead = 64; // bytes that one() may read from s, more than a plain number's

    // The number at s, after at most one white space byte: where it ends,
    // with its value in v, or nullptr where it is not plain.
    [[gnu::always_inline]] static const char* one(const char* s, int32_t& v)
    {
        auto c = static_cast<unsigned char>(*s);
        if (kit::isSpace(c))
            c = static_cast<unsigned char>(*++s);
        const bool negative = c == '-';
        s += c == '+' || c == '-';
        s = pastZeros(s);
        const uint64_t w = load(s);
        const int32_t n = digits(w);
        uint64_t x = 0;
        int32_t length = n;
        if (n < 8) {
            x = valueOf(w, n);
        } else {
            const uint64_t w2 = load(s + 8);
            const int32_t n2 = digits(w2);
            x = valueOf(w, 8) * tens[static_cast<size_t>(n2)] + valueOf(w2, n2);
            length += n2;
        }
        const char* e = s + length;
        if (length == 0 || length == 16 || !kit::isSpace(static_cast<unsigned char>(*e)) ||
            x > uint64_t{INT32_MAX} + negative) [[unlikely]]
            return nullptr;
        v = static_cast<int32_t>(negative ? 0 - x : x);
        return e;
    }

    static Parsed parse(const char* s, const char* limit, int32_t* to, int32_t most)
    {
        Parsed r{0, s, s};
        while (r.count < most && limit - r.stop >= lookahead) {
            const char* e = one(r.stop, to[r.count]);
            if (e == nullptr)
                break;
            ++r.count;
            r.lastStart = r.stop;
            r.stop = e;
        }
        return r;
    }

private:
    static constexpr uint64_t ones = 0x0101010101010101;

    // Past the leading zeros of the digits at s, but the last digit: at most
    // 40 of them, and so up to 42 bytes read from s. A branch only where a
    // run of 8 zeros starts the digits.
    static const char* pastZeros(const char* const s)
    {
        const char* q = s;
        for (int k = 0; k < 4 && load(q) == ones * '0'; ++k)
            q += 8;
        const uint64_t x = load(q) ^ (ones * '0'); // zeros become 0
        // The high bit of each byte that is not 0: the low seven bits lifted
        // by 0x7f, or the high bit itself; no carry crosses a byte.
        const uint64_t other = (((x & ones * 0x7f) + ones * 0x7f) | x) & (ones * 0x80);
        q += other ? std::countr_zero(other) >> 3 : 8;
        // The last zero stays where no digit follows it.
        return q - (q > s && static_cast<unsigned char>(*q - '0') > 9);
    }

    static constexpr std::array<uint64_t, 9> tens = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

    // The 8 bytes from s, the first in the lowest byte.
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
};

#if defined(__x86_64__)
// 64 bytes at a time by AVX2: masks of the digits, the signs and the white
// space of a window, from which each number's first and last byte are read
// off; each number's digits then lined up at the end of a vector and
// combined by multiply-adds, without a branch on its length, leading zeros
// and all, up to 16 digits. A number of more than 16 digits has its first
// significant digit read off a mask of the window's zeros, asked for only
// then: on random values of 9 digits and ranges, the zeros' mask of every
// window took 1.02 to 1.04 times as long, and numbers zero-padded to 12
// digits, for which it was asked where a number had more than 10, 1.05
// times as long as now.
// A sign counts where white space, or the window's start, comes before it
// and a digit, or the window's end, after it: a window with any other byte
// that is neither digit nor white space is parsed up to that byte only, and
// the reader takes the token that holds it.
struct Avx2Numbers {
    [[gnu::target("avx2,bmi,bmi2,popcnt")]] static Parsed parse(const char* s, const char* limit, int32_t* to,
                                                                int32_t most)
    {
        Parsed r{0, s, s};
        const char* p = s; // the window's first byte: white space or a token's first byte
        while (r.count < most && limit - p >= 64) {
            uint64_t digit = 0, space = 0, sign = 0, minus = 0;
            masksOf(p, digit, space);
            if (~(digit | space) != 0)
                signsOf(p, sign, minus);
            const uint64_t signs = sign & (digit >> 1 | uint64_t{1} << 63) & (space << 1 | 1);
            const uint64_t other = ~(digit | space | signs);
            const uint64_t before = other ? (uint64_t{1} << std::countr_zero(other)) - 1 : ~uint64_t{0};
            // A token, a sign or none and a run of digits, is whole where
            // white space follows it in the window; the k-th start of a token
            // is then the k-th whole one's.
            const uint64_t token = (digit | signs) & before;
            uint64_t starts = token & ~(token << 1);
            uint64_t ends = digit & (space >> 1) & before;
            if (!(signs != 0 ? take<true>(r, p, starts, ends, digit, signs, minus, to, most)
                             : take<false>(r, p, starts, ends, digit, signs, minus, to, most)))
                return r;
            if (r.count == most || other != 0)
                return r;
            // The window holds only tokens and white space: the next one
            // starts at a token that the window cut, or past the window.
            if (starts != 0) {
                const int32_t first = std::countr_zero(starts);
                if (first == 0)
                    return r; // a token of 64 bytes or more
                p += first;
            } else {
                p += 64;
            }
            r.stop = p;
        }
        return r;
    }

private:
    // The whole tokens of the window at p, which `starts` and `ends` mark, into
    // r, up to `most` numbers in all; false where one is too large. A number
    // of more than 16 digits has its digits taken from the first of them,
    // of the window's `digit` ones, that is not 0, or from its last digit
    // where all are 0. A window without signs takes none.
    template <bool withSigns>
    [[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::always_inline]] static bool
    take(Parsed& r, const char* p, uint64_t& starts, uint64_t& ends, uint64_t digit, uint64_t signs,
         uint64_t minus, int32_t* to, int32_t most)
    {
        for (; ends != 0 && r.count < most; starts &= starts - 1, ends &= ends - 1) {
            const int32_t first = std::countr_zero(starts), last = std::countr_zero(ends);
            int32_t signed_ = 0;
            uint32_t negative = 0;
            if constexpr (withSigns) {
                signed_ = static_cast<int32_t>(signs >> first & 1);
                negative = static_cast<uint32_t>(minus >> first & 1);
            }
            int32_t from = first + signed_, length = last - from + 1;
            if (length > 16) [[unlikely]] {
                const uint64_t significant = digit & ~zerosOf(p);
                from = std::countr_zero((significant & ~uint64_t{0} << from) | uint64_t{1} << last);
                length = last - from + 1;
                if (length > 10)
                    return false;
            }
            const uint64_t v = valueOf(p + from, length);
            if (v > uint64_t{INT32_MAX} + negative)
                return false;
            // Negated by its mask, without a branch, as the signs of numbers
            // mix at random.
            const uint64_t flip = 0 - static_cast<uint64_t>(negative);
            to[r.count++] = static_cast<int32_t>((v ^ flip) - flip);
            r.lastStart = r.stop;
            r.stop = p + last + 1;
        }
        return true;
    }

    // A bit for each of the 64 bytes from p that is a digit, and for each
    // that is white space.
    [[gnu::target("avx2")]] static void masksOf(const char* p, uint64_t& digit, uint64_t& space)
    {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        digit = bitsOf(isDigit(lo)) | bitsOf(isDigit(hi)) << 32;
        space = bitsOf(isWhite(lo)) | bitsOf(isWhite(hi)) << 32;
    }

    // A bit for each of the 64 bytes from p that is a 0.
    [[gnu::target("avx2")]] static uint64_t zerosOf(const char* p)
    {
        const __m256i nought = _mm256_set1_epi8('0');
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        return bitsOf(_mm256_cmpeq_epi8(lo, nought)) | bitsOf(_mm256_cmpeq_epi8(hi, nought)) << 32;
    }

    // A bit for each of the 64 bytes from p that is a sign, and for each that
    // is a minus sign: asked only of a window with bytes other than digits
    // and white space.
    [[gnu::target("avx2")]] static void signsOf(const char* p, uint64_t& sign, uint64_t& minus)
    {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i dash = _mm256_set1_epi8('-'), plus = _mm256_set1_epi8('+');
        minus = bitsOf(_mm256_cmpeq_epi8(lo, dash)) | bitsOf(_mm256_cmpeq_epi8(hi, dash)) << 32;
        sign = minus | bitsOf(_mm256_cmpeq_epi8(lo, plus)) | bitsOf(_mm256_cmpeq_epi8(hi, plus)) << 32;
    }

    [[gnu::target("avx2")]] static __m256i isDigit(__m256i b)
    {
        const __m256i x = _mm256_sub_epi8(b, _mm256_set1_epi8('0'));
        return _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(9)), x);
    }

    // Space, or tab to carriage return.
    [[gnu::target("avx2")]] static __m256i isWhite(__m256i b)
    {
        const __m256i x = _mm256_sub_epi8(b, _mm256_set1_epi8('\t'));
        const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8('\r' - '\t')), x);
        return _mm256_or_si256(control, _mm256_cmpeq_epi8(b, _mm256_set1_epi8(' ')));
    }

    [[gnu::target("avx2")]] static uint64_t bitsOf(__m256i m)
    {
        return static_cast<uint32_t>(_mm256_movemask_epi8(m));
    }

    // The value of the `length` digits from p, 1 <= length <= 16: shifted to
    // the end of 16 bytes behind zeros, then combined in pairs, fours and
    // eights.
    [[gnu::target("avx2")]] static uint64_t valueOf(const char* p, int32_t length)
    {
        __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
        x = _mm_shuffle_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(alignRight[static_cast<size_t>(length)].data())));
        x = _mm_maddubs_epi16(x, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
        x = _mm_madd_epi16(x, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
        x = _mm_packus_epi32(x, x);
        x = _mm_madd_epi16(x, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(x))) * 100000000 +
               static_cast<uint32_t>(_mm_extract_epi32(x, 1));
    }

    // For each length n, the shuffle that moves the first n bytes to the last
    // n of 16 and zeros the rest.
    static constexpr std::array<std::array<char, 16>, 17> alignRight = [] {
        std::array<std::array<char, 16>, 17> t{};
        for (int n = 0; n <= 16; ++n)
            for (int i = 0; i < 16; ++i)
                t[static_cast<size_t>(n)][static_cast<size_t>(i)] =
                    static_cast<char>(i >= 16 - n ? i - (16 - n) : 0x80);
        return t;
    }();

public:
    static bool runsHere() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"); }
};
#endif

} // namespace unique
