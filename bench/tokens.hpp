// The parse of bench/floor and bench/floor-parallel: the numbers of a piece
// of a solver input, found and valued as fast as one thread can. The starts
// of the tokens of each 64 bytes come from a mask of the bytes that are no
// white space, and each token is parsed on its own from its start, its
// sign, leading zeros and digits read off masks of the 32 bytes there, so
// that no token's parse waits for where the one before it ended. A
// processor without AVX2 takes the same steps a byte at a time.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace floors {

inline bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Bit k set where byte k of the 64 from p is no white space.
inline uint64_t tokenBytesPlain(const char* p)
{
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k)
        m |= static_cast<uint64_t>(!isSpace(static_cast<unsigned char>(p[k]))) << k;
    return m;
}

// The number whose token starts at s: a sign or none, then digits, the
// first of them perhaps zeros.
inline int32_t numberPlain(const char* s)
{
    const bool negative = *s == '-';
    s += *s == '-' || *s == '+';
    uint64_t v = 0;
    for (; static_cast<unsigned char>(*s - '0') < 10; ++s)
        v = v * 10 + static_cast<unsigned char>(*s - '0');
    return static_cast<int32_t>(negative ? 0 - v : v);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] inline uint32_t white(__m256i b)
{
    const __m256i x = _mm256_sub_epi8(b, _mm256_set1_epi8('\t'));
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8('\r' - '\t')), x);
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(control, _mm256_cmpeq_epi8(b, _mm256_set1_epi8(' ')))));
}

[[gnu::target("avx2")]] inline uint64_t tokenBytesAvx2(const char* p)
{
    const uint64_t space = white(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))) |
                           uint64_t{white(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)))} << 32;
    return ~space;
}

// As numberPlain(), without a branch: its digits from a mask of the 32
// bytes after the sign, the leading zeros skipped but the last digit, the
// rest (at most 16) lined up at the end of 16 bytes and combined by
// multiply-adds.
[[gnu::target("avx2,bmi,bmi2")]] inline int32_t numberAvx2(const char* s)
{
    const auto c = static_cast<unsigned char>(*s);
    const uint32_t negative = c == '-';
    s += c == '-' || c == '+';
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i x = _mm256_sub_epi8(b, _mm256_set1_epi8('0'));
    const auto digit = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(9)), x)));
    const auto zero = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('0'))));
    const uint32_t length = static_cast<uint32_t>(std::countr_zero(~digit)); // 1 to 32 here
    const uint32_t zeros = static_cast<uint32_t>(std::countr_zero(~zero | (1u << (length - 1))));
    const uint32_t n = std::min(length - zeros, 16u);
    static constexpr char shifts[33] = {
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
    // Byte i of 16 takes digit i - (16 - n), or zero.
    const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shifts + n));
    __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + zeros)), _mm_set1_epi8('0'));
    d = _mm_shuffle_epi8(d, shuffle);
    d = _mm_maddubs_epi16(d, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
    d = _mm_madd_epi16(d, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    d = _mm_packus_epi32(d, d);
    d = _mm_madd_epi16(d, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    const uint64_t v = static_cast<uint64_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(d))) * 100000000 +
                       static_cast<uint32_t>(_mm_extract_epi32(d, 1));
    const uint64_t flip = 0 - static_cast<uint64_t>(negative);
    return static_cast<int32_t>((v ^ flip) - flip);
}
#endif

// The numbers of the tokens that start in [p, cut), each of which ends
// before cut, into `to`; how many. `carry` tells whether the byte before p
// belongs to a token.
template <uint64_t (*tokenBytes)(const char*), int32_t (*number)(const char*)>
[[gnu::always_inline]] inline size_t numbersOf(const char* p, const char* cut, int32_t* to)
{
    size_t n = 0;
    uint64_t carry = 0;
    for (const char* w = p; w < cut; w += 64) {
        const uint64_t token = tokenBytes(w);
        uint64_t starts = token & ~(token << 1 | carry);
        carry = token >> 63;
        if (cut - w < 64)
            starts &= (uint64_t{1} << (cut - w)) - 1;
        for (; starts != 0; starts &= starts - 1)
            to[n++] = number(w + std::countr_zero(starts));
    }
    return n;
}

} // namespace floors
