// The input and output floor of the solver on one processor: reads every
// integer of a solver input and writes one short line per query, as fast as
// one thread can, so that the solver's time can be set against the least
// that its reading and writing cost.
//
// Standard input is read in blocks of 64 KiB into the same memory. The
// starts of the tokens of each 64 bytes come from a mask of the bytes that
// are no white space, and each token is parsed on its own from its start,
// its sign, leading zeros and digits read off masks of the 32 bytes there,
// so that no token's parse waits for where the one before it ended. The
// numbers of a block go to one reused array, from which the cases' headers,
// values and ranges are counted off. A processor without AVX2 takes the same
// steps a byte at a time.
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t blockBytes = size_t{1} << 16;
constexpr size_t pad = 128; // past the bytes read: white space, for the loads past the last token

volatile uint32_t checksum; // of the integers read

bool isSpace(unsigned char c)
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

// The cases' structure over the numbers as they come: headers, values and
// ranges, one line written for each range and an empty one after each case.
class Cases {
public:
    // Takes the numbers in order; false once the closing header is read.
    bool take(const int32_t* v, size_t n)
    {
        for (size_t i = 0; i < n;) {
            if (valuesLeft > 0) {
                const size_t k = static_cast<size_t>(std::min<int64_t>(valuesLeft, static_cast<int64_t>(n - i)));
                for (size_t j = 0; j < k; ++j)
                    sum += static_cast<uint32_t>(v[i + j]);
                valuesLeft -= static_cast<int64_t>(k);
                i += k;
            } else if (endsLeft > 0) {
                const size_t k = static_cast<size_t>(std::min<int64_t>(endsLeft, static_cast<int64_t>(n - i)));
                for (size_t j = 0; j < k; ++j)
                    sum += static_cast<uint32_t>(v[i + j]);
                const int64_t lines = (endsLeft + 1) / 2 - (endsLeft - static_cast<int64_t>(k) + 1) / 2;
                for (int64_t l = 0; l < lines; ++l)
                    put("OK\n", 3);
                endsLeft -= static_cast<int64_t>(k);
                i += k;
                if (endsLeft == 0)
                    put("\n", 1);
            } else {
                header[headerHas++] = v[i++];
                if (headerHas == 2) {
                    headerHas = 0;
                    if (header[0] == 0 && header[1] == 0)
                        return false;
                    valuesLeft = header[0];
                    endsLeft = 2 * int64_t{header[1]};
                    if (endsLeft == 0)
                        put("\n", 1);
                }
            }
        }
        return true;
    }

    ~Cases()
    {
        flush();
        checksum = sum; // keeps the parse from being optimized away
    }

private:
    void put(const char* s, size_t n)
    {
        if (out.size() - used < n)
            flush();
        std::memcpy(out.data() + used, s, n);
        used += n;
    }

    void flush()
    {
        for (size_t done = 0; done < used;) {
            const ssize_t w = write(1, out.data() + done, used - done);
            if (w <= 0)
                break;
            done += static_cast<size_t>(w);
        }
        used = 0;
    }

    std::vector<char> out = std::vector<char>(blockBytes);
    size_t used = 0;
    int32_t header[2] = {0, 0};
    int headerHas = 0;
    int64_t valuesLeft = 0, endsLeft = 0;
    uint32_t sum = 0;
};

template <uint64_t (*tokenBytes)(const char*), int32_t (*number)(const char*)>
[[gnu::always_inline]] inline void run()
{
    std::vector<char> in(2 * blockBytes + pad);
    std::vector<int32_t> numbers(blockBytes / 2 + 1);
    Cases cases;
    size_t kept = 0; // bytes of a token cut by the block's end, moved to the front
    for (bool more = true; more;) {
        const ssize_t got = read(0, in.data() + kept, blockBytes);
        more = got > 0;
        const size_t end = kept + static_cast<size_t>(std::max<ssize_t>(got, 0));
        std::memset(in.data() + end, ' ', pad);
        // The block is taken up to its last white space, or whole at the end.
        size_t cut = end;
        if (more)
            while (cut > 0 && !isSpace(static_cast<unsigned char>(in[cut - 1])))
                --cut;
        const size_t n = numbersOf<tokenBytes, number>(in.data(), in.data() + cut, numbers.data());
        if (!cases.take(numbers.data(), n))
            return;
        kept = end - cut;
        std::memmove(in.data(), in.data() + cut, kept);
    }
}

void runPlain()
{
    run<tokenBytesPlain, numberPlain>();
}

#if defined(__x86_64__)
[[gnu::target("avx2,bmi,bmi2")]] void runAvx2()
{
    run<tokenBytesAvx2, numberAvx2>();
}
#endif

} // namespace

int main()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) {
        runAvx2();
        return 0;
    }
#endif
    runPlain();
    return 0;
}
