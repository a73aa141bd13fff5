// Writes a benchmark input for the solver on standard output, from a fixed
// seed so that every run measures the same bytes.
//
//   make-input low N       N values from 0..999, N ranges of at most 2000 positions
//   make-input mid N [C]   N values from 0..N/8-1, each some 8 times, and N ranges
//                          whose widths are log-uniform from 1 to N; C such cases
//   make-input small       100000 cases of 100 values from 0..199 and 100 ranges
//   make-input grille      20 grille cases of side 1000, then the closing side 0
//   make-input stride N S  the N values 0, S, 2S, ... (modulo 2^31) and 1000 ranges
//   make-input spread N    N values from 0..2^30 and 1000 ranges, beside stride
//   make-input collide N   N values crafted against the table of unique-seeded,
//   make-input climb N     and N ranges: see crafted.hpp
//   make-input late N      N values from 0..2^30 of which the last 1% are crafted
//                          as collide's, and N ranges
//   make-input signed N    N values from -2^30..2^30, half of them negative, and
//                          N ranges of random ends
//   make-input unsigned N  the same values without their signs, and the same ranges
//   make-input tenth N     as unsigned, but one value fills one slot in ten
//   make-input misled N    as unsigned, but the first 2^16 values are one value
//   make-input padded N    as unsigned, every number zero-padded to 12 digits
//   make-input zeros N     as unsigned, one number in 20 behind 16 leading zeros
#include "crafted.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string out;

// How the numbers are written: as they are, each zero-padded to 12 digits,
// or one in 20 behind 16 leading zeros.
enum class Padding { none, twelve, sixteenZeros };
Padding padding = Padding::none;
int64_t written = 0;

void put(int64_t v, char end)
{
    char digits[24];
    char* e = std::to_chars(digits, digits + sizeof digits, v).ptr;
    const auto length = static_cast<size_t>(e - digits);
    if (padding == Padding::twelve && length < 12)
        out.append(12 - length, '0');
    else if (padding == Padding::sixteenZeros && ++written % 20 == 0)
        out.append(16, '0');
    *e++ = end;
    out.append(digits, e);
    if (out.size() >= (1 << 20)) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    }
}

void writeRanges(std::mt19937_64& rng, int64_t n, int64_t q, int64_t width)
{
    for (int64_t i = 0; i < q; ++i) {
        const int64_t w = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(std::min(width, n)));
        const int64_t a = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(n - w + 1));
        put(a, ' ');
        put(a + w - 1, '\n');
    }
}

void writeCase(std::mt19937_64& rng, int64_t n, int64_t q, int64_t valueRange, int64_t width)
{
    put(n, ' ');
    put(q, '\n');
    for (int64_t i = 0; i < n; ++i)
        put(static_cast<int64_t>(rng() % static_cast<uint64_t>(valueRange)), '\n');
    writeRanges(rng, n, q, width);
}

void writeCase(std::mt19937_64& rng, const std::vector<int32_t>& values, int64_t q)
{
    const auto n = static_cast<int64_t>(values.size());
    put(n, ' ');
    put(q, '\n');
    for (const int32_t v : values)
        put(v, '\n');
    writeRanges(rng, n, q, n);
}

// n values, each of about 8 copies spread at random, and n ranges whose
// widths are log-uniform from 1 to n, so that narrow and wide ranges weigh
// alike.
void writeMid(std::mt19937_64& rng, int64_t n)
{
    put(n, ' ');
    put(n, '\n');
    const auto distinct = static_cast<uint64_t>(std::max<int64_t>(n / 8, 1));
    for (int64_t i = 0; i < n; ++i)
        put(static_cast<int64_t>(rng() % distinct), '\n');
    for (int64_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(rng() >> 11) * 0x1p-53;
        const int64_t w = std::clamp(static_cast<int64_t>(std::exp(u * std::log(static_cast<double>(n)))), int64_t{1}, n);
        const int64_t a = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(n - w + 1));
        put(a, ' ');
        put(a + w - 1, '\n');
    }
}

// n values and n ranges of random ends: the values of `signed` from
// -2^30..2^30, or those of another kind in their place, every one drawn all
// the same so that the ranges are the same.
void writeKind(std::mt19937_64& rng, int64_t n, std::string_view kind)
{
    put(n, ' ');
    put(n, '\n');
    for (int64_t i = 0; i < n; ++i) {
        const auto magnitude = static_cast<int64_t>(rng() % ((uint64_t{1} << 30) + 1));
        const bool negative = rng() % 2 != 0, tenth = rng() % 10 == 0;
        int64_t v = kind == "signed" && negative ? -magnitude : magnitude;
        if ((kind == "tenth" && tenth) || (kind == "misled" && i < (int64_t{1} << 16)))
            v = 7;
        put(v, '\n');
    }
    writeRanges(rng, n, n, n);
}

} // namespace

int main(int argc, char** argv)
{
    std::mt19937_64 rng(20261221);
    const std::string_view kind = argc > 1 ? argv[1] : "";
    if (kind == "low" && argc == 3) {
        const int64_t n = std::atoll(argv[2]);
        writeCase(rng, n, n, 1000, 2000);
    } else if (kind == "mid" && (argc == 3 || argc == 4)) {
        for (int64_t c = argc == 4 ? std::atoll(argv[3]) : 1; c > 0; --c)
            writeMid(rng, std::atoll(argv[2]));
    } else if ((kind == "stride" && argc == 4) || (kind == "spread" && argc == 3)) {
        const int64_t n = std::atoll(argv[2]);
        std::vector<int32_t> values(static_cast<size_t>(n));
        const int64_t stride = kind == "stride" ? std::atoll(argv[3]) : 0;
        for (int64_t i = 0; i < n; ++i)
            values[static_cast<size_t>(i)] = static_cast<int32_t>(
                stride ? i * stride % (int64_t{1} << 31) : static_cast<int64_t>(rng() % ((1 << 30) + 1)));
        writeCase(rng, values, 1000);
    } else if ((kind == "collide" || kind == "climb") && argc == 3) {
        const int64_t n = std::atoll(argv[2]);
        const CraftedKind k = kind == "collide" ? collide(n) : climb(n);
        writeCase(rng, crafted(rng, n, k.bits, k.perPrefix, KNOWN_SEED), n);
    } else if (kind == "late" && argc == 3) {
        const int64_t n = std::atoll(argv[2]), last = n / 100;
        std::vector<int32_t> values(static_cast<size_t>(n - last));
        for (int32_t& v : values)
            v = static_cast<int32_t>(rng() % ((1 << 30) + 1));
        const CraftedKind k = collide(last);
        const std::vector<int32_t> end = crafted(rng, last, k.bits, k.perPrefix, KNOWN_SEED);
        values.insert(values.end(), end.begin(), end.end());
        writeCase(rng, values, n);
    } else if ((kind == "signed" || kind == "unsigned" || kind == "tenth" || kind == "misled") && argc == 3) {
        writeKind(rng, std::atoll(argv[2]), kind);
    } else if ((kind == "padded" || kind == "zeros") && argc == 3) {
        padding = kind == "padded" ? Padding::twelve : Padding::sixteenZeros;
        writeKind(rng, std::atoll(argv[2]), "unsigned");
        padding = Padding::none;
    } else if (kind == "small" && argc == 2) {
        for (int c = 0; c < 100000; ++c)
            writeCase(rng, 100, 100, 200, 100);
    } else if (kind == "grille" && argc == 2) {
        for (int c = 0; c < 20; ++c) {
            put(1000, '\n');
            for (int row = 0; row < 2000; ++row) {
                for (int col = 0; col < 1000; ++col)
                    out += static_cast<char>('0' + rng() % 10);
                out += '\n';
            }
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fputs("0\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } else {
        std::fputs("usage: make-input low N | mid N [C] | small | grille | stride N S | spread N | collide N | climb N |\n"
                   "       late N | signed N | unsigned N | tenth N | misled N | padded N | zeros N\n", stderr);
        return 2;
    }
    out += "\n0 0\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
