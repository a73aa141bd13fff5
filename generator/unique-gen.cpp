// unique-gen: writes one random test case for unique and unique-quiet.
//
// Reads one header "valueCount queryCount" from standard input and writes it
// back, then valueCount random values from 0 to 2^30 (one per line), then
// queryCount random ranges "a b" with 1 <= a <= b <= valueCount (one per line),
// then an empty line and the solver's closing "0 0" line.
//
// The generator is seeded once with the wall clock in whole seconds, so runs
// started within the same second with the same header write the same case.
// All value draws come first, in value order, then two draws per range, the
// first position's before the second's. Each line is written as soon as it
// is drawn: memory does not grow with the counts.
//
// Only the header and the one character that ends it are read from standard
// input; whatever follows is left there unread.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr const char* progname = "unique-gen";
constexpr uint32_t valueModulus = (uint32_t{1} << 30) + 1; // values 0 to 2^30

// std::mt19937 on a 32-bit word: the same sequence, in a fraction of the time,
// as the word of std::mt19937 is 64 bits wide here.
using MersenneTwister = std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0df, 11, 0xffffffff, 7,
                                                     0x9d2c5680, 15, 0xefc60000, 18, 1812433253>;
// Draws from 0 to 2^31 - 1: the low 31 bits of each output.
using Generator = std::independent_bits_engine<MersenneTwister, 31, uint32_t>;

std::string at(int64_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// Whitespace-separated decimal integers from standard input, each with an
// optional sign, in the signed 32-bit range. Standard input is unbuffered, so
// nothing is taken from it beyond the character that ends the last number.
class Reader {
public:
    Reader() { std::setvbuf(stdin, nullptr, _IONBF, 0); }

    // One number and the character that ends it, which must be whitespace or
    // the end of the input.
    int32_t number()
    {
        int c = next();
        for (; isSpace(c); c = next()) {
            newlineLast = c == '\n';
            line += newlineLast;
        }
        if (c == EOF) // named by the line that holds the last byte
            throw std::runtime_error(at(newlineLast && line > 1 ? line - 1 : line,
                                        "input ended before the header's two counts"));
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = next();
        }
        int64_t n = 0;
        bool digits = false;
        for (; c >= '0' && c <= '9'; c = next()) {
            n = std::min<int64_t>(n * 10 + (c - '0'), limit);
            digits = true;
        }
        if (!digits || !(c == EOF || isSpace(c)))
            throw std::runtime_error(at(line, "not a decimal integer"));
        if (negative)
            n = -n;
        if (n < INT32_MIN || n > INT32_MAX)
            throw std::runtime_error(at(line, "number out of the signed 32-bit range"));
        numberLine = line;
        newlineLast = c == '\n';
        line += newlineLast;
        return static_cast<int32_t>(n);
    }

    // The line of the number read last.
    int64_t lineNumber() const { return numberLine; }

private:
    static constexpr int64_t limit = int64_t{1} << 32; // past either end of the range

    static bool isSpace(int c)
    {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    }

    static int next()
    {
        const int c = std::getchar();
        if (c == EOF && std::ferror(stdin))
            throw std::runtime_error(std::string("standard input: ") + std::strerror(errno));
        return c;
    }

    int64_t line = 1;
    int64_t numberLine = 1;
    bool newlineLast = false; // the character read last is a line end
};

// Buffered standard output; a failed write throws.
class Writer {
public:
    void put(std::string_view s)
    {
        if (static_cast<size_t>(stop() - p) < s.size())
            flush();
        p = std::copy(s.begin(), s.end(), p);
    }

    // "a\n"
    void line(int32_t a)
    {
        room();
        number(a);
        *p++ = '\n';
    }

    // "a b\n"
    void line(int32_t a, int32_t b)
    {
        room();
        number(a);
        *p++ = ' ';
        number(b);
        *p++ = '\n';
    }

    void flush()
    {
        const auto n = static_cast<size_t>(p - buf.data());
        if (std::fwrite(buf.data(), 1, n, stdout) != n || std::fflush(stdout) != 0)
            throw std::runtime_error(std::string("standard output: ") + std::strerror(errno));
        p = buf.data();
    }

private:
    static constexpr std::ptrdiff_t longestLine = 24; // "-2147483648 -2147483648\n"

    void room()
    {
        if (stop() - p < longestLine)
            flush();
    }

    char* stop() { return buf.data() + buf.size(); }

    void number(int32_t v) { p = std::to_chars(p, stop(), v).ptr; }

    std::array<char, 1 << 16> buf;
    char* p = buf.data();
};

} // namespace

int main()
{
    try {
        // Seed once, with the wall clock in whole seconds.
        Generator draw(static_cast<uint32_t>(std::time(nullptr)));

        // The header, and the one character after it: the header line's end,
        // or any other whitespace.
        Reader in;
        const int32_t valueCount = in.number();
        const int64_t header = in.lineNumber();
        const int32_t queryCount = in.number();
        if (valueCount <= 0 && queryCount > 0)
            throw std::runtime_error(at(header, std::to_string(queryCount) +
                                                    " queries need at least one value, not " +
                                                    std::to_string(valueCount)));

        Writer out;
        out.line(valueCount, queryCount);
        for (int32_t i = 0; i < valueCount; ++i)
            out.line(static_cast<int32_t>(draw() % valueModulus));
        const auto positions = static_cast<uint32_t>(valueCount); // positive when there are queries
        for (int32_t q = 0; q < queryCount; ++q) {
            const auto a = static_cast<int32_t>(draw() % positions) + 1;
            const auto b = static_cast<int32_t>(draw() % positions) + 1;
            out.line(std::min(a, b), std::max(a, b));
        }
        out.put("\n0 0\n");
        out.flush();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", progname, e.what());
        return 1;
    }
}
