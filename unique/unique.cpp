// unique: answers range-uniqueness queries over integer sequences.
//
// Reads cases from standard input until the header "0 0". A case is a header
// M Q, then M values, then Q ranges a b (1-based, a <= b). Each range is
// answered with "OK" when its values are pairwise distinct, and otherwise with
// the repeated value whose earlier occurrence in the range lies furthest right.
// Each case's answers are followed by one empty line.
//
// Built with UNIQUE_MARKER=1 (the program "unique") a marker line precedes the
// answer of every range that holds only first occurrences of its values; built
// with UNIQUE_MARKER=0 ("unique-quiet") it never does. Nothing else differs.
//
// The values are padded with -1 to a power-of-two length M. X[i] is one plus
// the slot of the previous occurrence of the value in slot i (0 for a first
// occurrence); a range a..b holds a repeat exactly when the maximum m of X over
// it exceeds a, and slot m - 1 is then the repeat's earlier occurrence. Level j
// of maxTree holds the maxima of X over aligned blocks of 2^j slots, so each
// query reads O(log M) nodes.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef UNIQUE_MARKER
#define UNIQUE_MARKER 1
#endif

namespace {

constexpr bool withMarker = UNIQUE_MARKER != 0;
constexpr const char* progname = withMarker ? "unique" : "unique-quiet";
constexpr std::string_view markerLine = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAa\n";
constexpr int32_t maxValues = int32_t{1} << 30; // the largest padded length

struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string at(int64_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// Whitespace-separated decimal integers from standard input, each with an
// optional sign, in the signed 32-bit range. Counts lines for messages.
class Reader {
public:
    int32_t number()
    {
        int c = skipSpace();
        if (c == EOF)
            throw InputError(at(lastLine(), "input ended before the closing \"0 0\" line"));
        afterNewline = false;
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = advance();
        }
        int64_t n = 0;
        bool digits = false;
        for (; c >= '0' && c <= '9'; c = advance()) {
            n = std::min<int64_t>(n * 10 + (c - '0'), limit);
            digits = true;
        }
        if (!digits || !(c == EOF || isSpace(c)))
            throw InputError(at(line, "not a decimal integer"));
        if (negative)
            n = -n;
        if (n < INT32_MIN || n > INT32_MAX)
            throw InputError(at(line, "number out of the signed 32-bit range"));
        return static_cast<int32_t>(n);
    }

    // The line of the number read last.
    int64_t lineNumber() const { return line; }

private:
    static constexpr int64_t limit = int64_t{1} << 32; // past either end of the range

    static bool isSpace(int c)
    {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    }

    int peek()
    {
        if (p == end) {
            const size_t n = std::fread(buf.data(), 1, buf.size(), stdin);
            if (n == 0 && std::ferror(stdin))
                throw InputError(std::string("standard input: ") + std::strerror(errno));
            if (n == 0)
                return EOF;
            p = buf.data();
            end = p + n;
        }
        return static_cast<unsigned char>(*p);
    }

    int advance()
    {
        ++p;
        return peek();
    }

    int skipSpace()
    {
        int c = peek();
        for (; c != EOF && isSpace(c); c = advance()) {
            afterNewline = c == '\n';
            if (afterNewline)
                ++line;
        }
        return c;
    }

    // At the end of input: the line that holds the last byte.
    int64_t lastLine() const { return afterNewline && line > 1 ? line - 1 : line; }

    std::array<char, 1 << 16> buf;
    char* p = buf.data();
    char* end = buf.data();
    int64_t line = 1; // inputs of 2^30 values and queries pass 2^31 lines
    bool afterNewline = false;
};

// Buffered standard output; a failed write throws OutputError.
class Writer {
public:
    void put(std::string_view s)
    {
        if (buf.size() - n < s.size())
            flush();
        std::memcpy(buf.data() + n, s.data(), s.size());
        n += s.size();
    }

    void line(int32_t v)
    {
        std::array<char, 16> digits;
        char* e = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
        *e++ = '\n';
        put({digits.data(), static_cast<size_t>(e - digits.data())});
    }

    void flush()
    {
        if (std::fwrite(buf.data(), 1, n, stdout) != n || std::fflush(stdout) != 0)
            throw OutputError(std::string("standard output: ") + std::strerror(errno));
        n = 0;
    }

private:
    std::array<char, 1 << 16> buf;
    size_t n = 0;
};

void report(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", progname, what.c_str());
}

} // namespace

int32_t max(int32_t a, int32_t b)
{
    return b < a ? a : b;
}

int main()
{
    Reader in;
    Writer out;
    int32_t M = 0;
    int32_t Q = 0;
    int64_t header = 0;
    std::string failure;
    try {
        for (;;) {
            // The header; "0 0" ends the run.
            M = in.number();
            header = in.lineNumber();
            Q = in.number();
            if (M == 0 && Q == 0)
                break;
            if (M > maxValues)
                throw InputError(at(header, "a case of " + std::to_string(M) +
                                                " values is over the limit of " +
                                                std::to_string(maxValues)));

            // The values, padded with -1 to a power-of-two length.
            std::vector<int32_t> raw;
            for (int32_t i = 0; i < M; ++i)
                raw.push_back(in.number());
            int32_t target = 1;
            while (target < M)
                target *= 2;
            raw.resize(target, -1);
            M = target;

            // Level 0: X[i] is one plus the previous slot holding raw[i].
            std::vector<std::vector<int32_t>> maxTree(1);
            {
                std::map<int32_t, int32_t> last;
                std::vector<int32_t>& X = maxTree[0];
                X.reserve(M);
                for (int32_t i = 0; i < M; ++i) {
                    int32_t& previous = last.try_emplace(raw[i], -1).first->second;
                    X.push_back(previous + 1);
                    previous = i;
                }
            }
            // Level j: maxima of pairs of level j - 1.
            for (int32_t l = M; l != 1;) {
                l /= 2;
                maxTree.emplace_back();
                std::vector<int32_t>& after = maxTree.back();
                const std::vector<int32_t>& before = maxTree[maxTree.size() - 2];
                const int32_t k = static_cast<int32_t>(before.size());
                after.reserve(k / 2);
                for (int32_t i = 0; i < k / 2; ++i)
                    after.push_back(max(before[2 * i], before[2 * i + 1]));
            }
            const int32_t mSize = static_cast<int32_t>(maxTree.size()) - 1;
            const std::vector<int32_t>& X = maxTree[0];

            // The queries. A start below 1 counts as 1; an end below 1
            // behaves as 0 (a reversed range) without overflowing.
            for (int32_t q = 0; q < Q; ++q) {
                int32_t a = in.number();
                int32_t b = in.number();
                a = max(a, 1) - 1;
                b = max(b, 0) - 1;

                int32_t ax = 0, ay = M, bx = 0, by = M, m = -1;
                int32_t apos = 0, bpos = 0, start = mSize;
                bool split = false;
                // Descend to the node where a and b fall into different halves.
                for (int32_t j = mSize; j >= 1; --j) {
                    const int32_t z = (ax + ay) / 2;
                    if (a < z && b < z) {
                        ay = z;
                        apos = 2 * apos;
                    } else if (a >= z && b >= z) {
                        ax = z;
                        apos = 2 * apos + 1;
                    } else {
                        bx = z;
                        by = ay;
                        ay = z;
                        bpos = 2 * apos + 1;
                        apos = 2 * apos;
                        start = j;
                        split = true;
                        break;
                    }
                }
                // Left walk down to slot a, taking the right halves inside the range.
                for (int32_t j = start - 1; split && j >= 1; --j) {
                    const int32_t z = (ax + ay) / 2;
                    if (a < z) {
                        m = max(m, maxTree[j - 1][2 * apos + 1]);
                        apos = 2 * apos;
                        ay = z;
                    } else {
                        ax = z;
                        apos = 2 * apos + 1;
                    }
                }
                m = max(m, X[apos]);
                // Right walk down to slot b, taking the left halves inside the range.
                for (int32_t j = start - 1; split && j >= 1; --j) {
                    const int32_t z = (bx + by) / 2;
                    if (b >= z) {
                        m = max(m, maxTree[j - 1][2 * bpos]);
                        bpos = 2 * bpos + 1;
                        bx = z;
                    } else {
                        bpos = 2 * bpos;
                        by = z;
                    }
                }
                m = max(m, X[bpos]);

                if (withMarker && m == 0)
                    out.put(markerLine);
                if (a >= m)
                    out.put("OK\n");
                else
                    out.line(raw[m - 1]);
            }
            out.put("\n");
        }
        out.flush();
        return 0;
    } catch (const InputError& e) {
        failure = e.what();
    } catch (const std::bad_alloc&) {
        failure = at(header, "not enough memory for the case that starts here");
    } catch (const OutputError& e) {
        report(e.what());
        return 1;
    }
    // Keep the answers of the queries read so far, then say what stopped the run.
    try {
        out.flush();
    } catch (const OutputError& e) {
        report(e.what());
    }
    report(failure);
    return 1;
}
