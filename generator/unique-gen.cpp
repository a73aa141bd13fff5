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
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr const char* progname = "unique-gen";
constexpr const char* help =
    "Reads one header \"V Q\" from standard input and writes one random case\n"
    "for unique: the header, V values from 0 to 2^30, Q ranges \"a b\" with\n"
    "1 <= a <= b <= V, then an empty line and the closing \"0 0\".\n"
    "Options: --help, --version. Manual: man unique-gen\n";
constexpr uint32_t valueModulus = (uint32_t{1} << 30) + 1; // values 0 to 2^30
constexpr size_t quotedBytes = 32;                          // of a token quoted in a message

// std::mt19937 on a 32-bit word: the same sequence, in a fraction of the time,
// as the word of std::mt19937 is 64 bits wide here.
using MersenneTwister = std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0df, 11, 0xffffffff, 7,
                                                     0x9d2c5680, 15, 0xefc60000, 18, 1812433253>;
// Draws from 0 to 2^31 - 1: the low 31 bits of each output.
using Generator = std::independent_bits_engine<MersenneTwister, 31, uint32_t>;

std::string onLine(int64_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// A token refused by a message: in double quotes, with the bytes that are not
// printable ASCII, the quote and the backslash escaped, and cut short after
// quotedBytes bytes.
std::string quoted(std::string_view token)
{
    std::string q = "\"";
    for (const char c : token.substr(0, quotedBytes)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u >= 0x20 && u < 0x7f) {
            q += c;
        } else {
            q += "\\x";
            q += "0123456789abcdef"[u >> 4];
            q += "0123456789abcdef"[u & 0xf];
        }
    }
    q += '"';
    if (token.size() > quotedBytes)
        q += "...";
    return q;
}

// Whitespace-separated decimal integers from standard input, each with an
// optional sign, in the signed 32-bit range. Standard input is unbuffered, so
// nothing is taken from it beyond the character that ends the last number.
class Reader {
public:
    Reader() { std::setvbuf(stdin, nullptr, _IONBF, 0); }

    // One number and the character that ends it, which must be whitespace or
    // the end of the input. The bytes of a refused token are kept for its
    // message, up to one more than it quotes.
    int32_t number()
    {
        int c = next();
        for (; isSpace(c); c = next()) {
            endsLine = c == '\n';
            line += endsLine;
        }
        if (c == EOF) // named by the line that holds the last byte
            throw std::runtime_error(onLine(endsLine && line > 1 ? line - 1 : line,
                                        "input ended before the header's two counts"));
        std::string token;
        const auto take = [&] {
            if (token.size() <= quotedBytes)
                token += static_cast<char>(c);
            c = next();
        };
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            take();
        }
        int64_t n = 0;
        bool digits = false;
        while (c >= '0' && c <= '9') {
            n = std::min<int64_t>(n * 10 + (c - '0'), limit);
            digits = true;
            take();
        }
        if (!digits || !(c == EOF || isSpace(c))) {
            while (c != EOF && !isSpace(c) && token.size() <= quotedBytes)
                take();
            throw std::runtime_error(onLine(line, "not a decimal integer: " + quoted(token)));
        }
        if (negative)
            n = -n;
        if (n < INT32_MIN || n > INT32_MAX)
            throw std::runtime_error(onLine(line, "number out of the signed 32-bit range: " + quoted(token)));
        numberLine = line;
        endsLine = c == '\n';
        line += endsLine;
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
    bool endsLine = false; // the character read last is a line end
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
        const auto n = static_cast<size_t>(p - io.data());
        if (std::fwrite(io.data(), 1, n, stdout) != n || std::fflush(stdout) != 0)
            throw std::runtime_error(std::string("standard output: ") + std::strerror(errno));
        p = io.data();
    }

private:
    static constexpr std::ptrdiff_t longestLine = 24; // "-2147483648 -2147483648\n"

    void room()
    {
        if (stop() - p < longestLine)
            flush();
    }

    char* stop() { return io.data() + io.size(); }

    void number(int32_t v) { p = std::to_chars(p, stop(), v).ptr; }

    std::array<char, 1 << 16> io;
    char* p = io.data();
};

// The command line: nothing, or --help or --version alone. Returns the exit
// status when the run ends with it.
std::optional<int> commandLine(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    const std::string_view arg = argv[1];
    if (argc > 2 || (arg != "--help" && arg != "--version")) {
        std::fprintf(stderr, "usage: %s < input\n", progname);
        return 1;
    }
    if (arg == "--help")
        std::printf("usage: %s < input\n%s", progname, help);
    else
        std::printf("%s (unique-kit) %s\n", progname, KIT_VERSION);
    if (std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "%s: standard output: %s\n", progname, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = commandLine(argc, argv))
        return *status;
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
            throw std::runtime_error(onLine(header, std::to_string(queryCount) +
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
