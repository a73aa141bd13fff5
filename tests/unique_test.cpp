// Black-box tests of unique and unique-quiet: standard input in; standard
// output bytes, standard error and exit status out.
#include "../bench/crafted.hpp"
#include "run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both programs on one input: unique gives `expected`, unique-quiet the same
// without marker lines; both end with status 0 and say nothing on stderr.
void expectAnswers(const std::string& input, const std::string& expected)
{
    const Outcome loud = run(UNIQUE, input);
    EXPECT_EQ(loud.out, expected);
    EXPECT_EQ(loud.err, "");
    EXPECT_EQ(loud.status, 0);
    const Outcome quiet = run(UNIQUE_QUIET, input);
    EXPECT_EQ(quiet.out, withoutMarkers(expected));
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.status, 0);
}

struct Example {
    const char* name;
    std::string input;
    std::string output; // of unique
};

const std::vector<Example> examples = {
    {"terminator alone", "0 0\n", ""},
    {"nothing after the terminator is read", "0 0 junk ) 1.5\n", ""},
    {"signed zeros terminate", "-0 +0", ""},
    {"two repeats, rightmost earlier occurrence wins",
     "5 10\n5 7 5 9 7\n1 5\n1 3\n2 4\n3 5\n4 5\n2 5\n3 3\n4 4\n1 9\n5 4\n0 0\n",
     "7\n5\nOK\nOK\nOK\n7\nOK\n" + marker + "OK\n-1\nOK\n\n"},
    {"split below the root", "8 4\n1 2 3 4 5 6 5 6\n5 8\n7 8\n5 6\n1 8\n0 0\n",
     "6\nOK\n" + marker + "OK\n6\n\n"},
    {"alternating", "4 3\n1 2 1 2\n1 4\n1 3\n2 3\n0 0\n", "2\n1\nOK\n\n"},
    {"all equal", "4 6\n5 5 5 5\n1 1\n2 2\n3 3\n4 4\n1 2\n1 4\n0 0\n",
     marker + "OK\nOK\nOK\nOK\n5\n5\n\n"},
    {"single value", "1 2\n42\n1 1\n1 1\n0 0\n", marker + "OK\n" + marker + "OK\n\n"},
    {"pair", "2 3\n3 3\n1 2\n2 2\n2 1\n0 0\n", "3\nOK\nOK\n\n"},
    {"no values but queries", "0 3\n1 1\n1 1\n1 1\n0 0\n", marker + "OK\n" + marker + "OK\n" + marker + "OK\n\n"},
    {"negative count reads no values", "-4 2\n1 1\n1 1\n0 0\n", marker + "OK\n" + marker + "OK\n\n"},
    {"no queries", "5 0\n1 2 3 4 5\n0 0\n", "\n"},
    {"negative query count", "3 -2\n1 2 3\n0 0\n", "\n"},
    {"input -1 meets the filler", "3 3\n-1 2 -1\n1 4\n3 4\n1 3\n0 0\n", "-1\n-1\n-1\n\n"},
    {"first filler is a first occurrence", "3 3\n1 2 3\n3 4\n1 4\n1 5\n0 0\n",
     marker + "OK\n" + marker + "OK\n" + marker + "OK\n\n"},
    {"two cases in a row", "2 1\n7 7\n1 2\n2 1\n7 8\n1 2\n0 0\n", "7\n\n" + marker + "OK\n\n"},
    {"extreme values", "3 2\n-2147483648 2147483647 -2147483648\n1 3\n1 2\n0 0\n",
     "-2147483648\n" + marker + "OK\n\n"},
    {"signs and leading zeros", "+3 +01\n-0 0005 -0\n+1 003\n0 0\n", "0\n\n"},
    {"any whitespace separates", "3\t1\r\n1\v1\f2\n\n 1   2 0\r\n0", "1\n\n"},
    {"start below 1 counts as 1", "3 2\n4 4 5\n0 2\n-2147483648 2147483647\n0 0\n", "4\n4\n\n"},
    {"end below 1 is a reversed range", "3 2\n1 2 3\n2 -2147483648\n1 0\n0 0\n",
     marker + "OK\n" + marker + "OK\n\n"},
    {"two values in turn", "4 4\n1063668037 1364138473 1063668037 1364138473\n1 2\n1 3\n2 4\n1 4\n0 0\n",
     marker + "OK\n1063668037\n1364138473\n1364138473\n\n"},
    {"start beyond the padded length", "3 2\n1 2 3\n2147483647 2147483647\n9 2\n0 0\n",
     marker + "OK\n" + marker + "OK\n\n"},
};

TEST(Unique, Examples)
{
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        expectAnswers(e.input, e.output);
    }
}

// The example that the README runs gives the output shipped beside it.
TEST(Unique, ShippedExample)
{
    expectAnswers(detail::slurp(EXAMPLES "/unique.txt"), detail::slurp(EXAMPLES "/unique.out"));
}

// Every build of the solver that the tests run, and whether it writes the
// marker line.
struct Build {
    const char* path;
    bool loud;
};
const Build builds[] = {{UNIQUE, true},        {UNIQUE_QUIET, false}, {UNIQUE_PLAIN, true},
                        {UNIQUE_BASE, true},   {UNIQUE_HELPED, true}, {UNIQUE_SEEDED, true}};

struct Failure {
    const char* name;
    std::string input;
    std::string output;  // what unique writes before the failure
    std::string message; // standard error after the program's name and before the line end
};

// Twenty thousand values, one a line, then a bad token where a query is due:
// the line is counted across many blocks of input.
std::string longThenBad()
{
    std::string s = "20000 1\n";
    for (int i = 0; i < 20000; ++i)
        s += std::to_string(i * 7919 % 100003) + (i % 1000 == 999 ? "\n\n" : "\n");
    return s + "x\n";
}

const std::string ended = "input ended before the closing \"0 0\" line";
const std::string inCase1 = " (case 1, whose header is on line 1)";

// Two whole cases on lines 1 to 6, whose answers are twoCasesOut; a third
// case follows from line 7.
const std::string twoCases = "2 1\n1 2\n1 2\n3 1\n1 1 1\n1 3\n";
const std::string twoCasesOut = marker + "OK\n\n1\n\n";
const std::string inCase3 = " (case 3, whose header is on line 7)";

// A fault met past a header's first count names its case and the header's
// line; one met where a header is due, or in its first count, does not.
const std::vector<Failure> failures = {
    {"empty input", "", "", "line 1: " + ended},
    {"only blank lines", "\n\n \n", "", "line 3: " + ended},
    {"header of one number", "5", "", "line 1: " + ended + inCase1},
    {"end after a complete case", "3 1\n1 2 1\n1 3\n", "1\n\n", "line 3: " + ended},
    {"end among the queries", "3 3\n1 2 1\n1 3\n2", "1\n", "line 4: " + ended + inCase1},
    {"end among the values", "3 1\n1 2", "", "line 2: " + ended + inCase1},
    {"a word", "3 1\n1 x 1\n1 3\n0 0\n", "", "line 2: not a decimal integer: \"x\"" + inCase1},
    {"a fraction", "2 2\n1 2\n1 1\n1 2.5\n0 0\n", marker + "OK\n", "line 4: not a decimal integer: \"2.5\"" + inCase1},
    {"digits then text", "2 1\n1 2x\n", "", "line 2: not a decimal integer: \"2x\"" + inCase1},
    {"hexadecimal", "0x10 1\n", "", "line 1: not a decimal integer: \"0x10\""},
    {"lone sign", "1 1\n5\n1 -\n", "", "line 3: not a decimal integer: \"-\"" + inCase1},
    {"two signs", "1 1\n+-5\n", "", "line 2: not a decimal integer: \"+-5\"" + inCase1},
    {"NUL byte", std::string("1 1\n\0\n", 6), "", "line 2: not a decimal integer: \"\\x00\"" + inCase1},
    {"non-ASCII", "1 1\n\xc3\xa9\n", "", "line 2: not a decimal integer: \"\\xc3\\xa9\"" + inCase1},
    {"byte-order mark", "\xef\xbb\xbf" "5 1\n", "", "line 1: not a decimal integer: \"\\xef\\xbb\\xbf5\""},
    {"quote and backslash escaped", "1 1\n7\"\\\n", "", "line 2: not a decimal integer: \"7\\\"\\\\\"" + inCase1},
    {"long token cut short", "1 1\n" + std::string(40, '7') + "x\n", "",
     "line 2: not a decimal integer: \"" + std::string(32, '7') + "\"..." + inCase1},
    {"token of exactly 32 bytes", "1 1\n" + std::string(31, '7') + "x\n", "",
     "line 2: not a decimal integer: \"" + std::string(31, '7') + "x\"" + inCase1},
    {"just past the top", "1 1\n2147483648\n1 1\n0 0\n", "",
     "line 2: number out of the signed 32-bit range: \"2147483648\"" + inCase1},
    {"just past the bottom", "1 1\n-2147483649\n", "",
     "line 2: number out of the signed 32-bit range: \"-2147483649\"" + inCase1},
    {"far past the top", "1 99999999999999999999999999\n", "",
     "line 1: number out of the signed 32-bit range: \"99999999999999999999999999\"" + inCase1},
    {"first count past the top", "2147483648 1\n", "", "line 1: number out of the signed 32-bit range: \"2147483648\""},
    {"bad token after many lines", longThenBad(), "", "line 20022: not a decimal integer: \"x\"" + inCase1},
    {"count over 2^30", "2 1\n1 1\n1 2\n1073741825 1\n1\n", "1\n\n",
     "line 4: a case of 1073741825 values is over the limit of 1073741824"},
    {"count at the 32-bit top", "2147483647 0\n", "",
     "line 1: a case of 2147483647 values is over the limit of 1073741824"},
    // The third case of three, a value short: its ranges are read as its
    // values, and the input ends inside its last range.
    {"the third case a value short", twoCases + "3 1\n4 5\n1 3\n", twoCasesOut, "line 9: " + ended + inCase3},
    {"the third case without its ranges", twoCases + "3 2\n4 5 6\n", twoCasesOut, "line 8: " + ended + inCase3},
    {"the third case's header cut short", twoCases + "\n3", twoCasesOut,
     "line 8: " + ended + " (case 3, whose header is on line 8)"},
    {"the third case's header over two lines", twoCases + "3\n\n1\n4 5\n", twoCasesOut, "line 10: " + ended + inCase3},
    {"a word in the third case's values", twoCases + "3 1\n4 x 6\n1 3\n0 0\n", twoCasesOut,
     "line 8: not a decimal integer: \"x\"" + inCase3},
    {"a word in the third case's ranges", twoCases + "3 2\n4 5 6\n1 3\n2 x\n0 0\n", twoCasesOut + marker + "OK\n",
     "line 10: not a decimal integer: \"x\"" + inCase3},
    {"a word for the third case's query count", twoCases + "3 x\n", twoCasesOut,
     "line 7: not a decimal integer: \"x\"" + inCase3},
    {"a word for the third case's value count", twoCases + "x 1\n", twoCasesOut,
     "line 7: not a decimal integer: \"x\""},
    {"a number past the top in the third case", twoCases + "3 1\n4 5 6\n1 4294967296\n", twoCasesOut,
     "line 9: number out of the signed 32-bit range: \"4294967296\"" + inCase3},
};

// Every build stops at the fault with the answers of the ranges read before
// it and one line that names itself and the fault.
TEST(Unique, BadInputStopsWithMessage)
{
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        for (const Build& b : builds) {
            const Outcome r = run(b.path, f.input);
            EXPECT_EQ(r.out, b.loud ? f.output : withoutMarkers(f.output)) << b.path;
            EXPECT_EQ(r.err, (b.loud ? "unique: " : "unique-quiet: ") + f.message + "\n") << b.path;
            EXPECT_EQ(r.status, 1) << b.path;
        }
    }
}

#ifndef SANITIZED
TEST(Unique, CaseBeyondMemoryIsRefused)
{
    std::string input = "2 1\n4 4\n1 2\n3000000 1\n";
    for (int i = 0; i < 3000000; ++i)
        input += std::to_string(i) + '\n';
    input += "1 1\n0 0\n";
    const Outcome r = run(UNIQUE, input, {.memoryBytes = 32 << 20});
    EXPECT_EQ(r.out, "4\n\n");
    EXPECT_EQ(r.err, "unique: line 4: not enough memory for the case that starts here\n");
    EXPECT_EQ(r.status, 1);
}
#endif

// One repeated value among distinct ones, its two slots p < q a gap apart
// that crosses no word of the marks of repeats, one word or many, with
// ranges around them, near or far, that hold both, or leave out one of
// them by one slot. A range holds a repeat exactly when it holds both slots; it gets the
// marker line exactly when it does not hold q, the one slot whose value came
// before it.
TEST(Unique, OneRepeatAtEveryDistance)
{
    const int32_t n = 3000; // padded to 4096; queries stay within the values
    std::string input, expected;
    for (const int32_t gap : {1, 5, 15, 16, 17, 31, 32, 33, 100, 255, 256, 257, 300, 1000, 1023, 1024, 1025, 1100,
                              2047, 2048, 2100, 2900}) {
        for (const int32_t p : {0, 7, 16, 37, n - 1 - gap}) {
            const int32_t q = p + gap;
            if (q >= n)
                continue;
            std::vector<std::pair<int32_t, int32_t>> ranges;
            for (const int32_t before : {0, 1, 15, 16, 17, 300, 1100})
                for (const int32_t after : {0, 1, 15, 16, 17, 300, 1100})
                    ranges.emplace_back(std::max(p - before, 0), std::min(q + after, n - 1));
            ranges.emplace_back(p + 1, q);
            ranges.emplace_back(p, q - 1);
            input += std::to_string(n) + ' ' + std::to_string(ranges.size()) + '\n';
            for (int32_t i = 0; i < n; ++i)
                input += std::to_string(i == q ? p : i) + ' ';
            input += '\n';
            for (const auto& [a, b] : ranges) {
                input += std::to_string(a + 1) + ' ' + std::to_string(b + 1) + '\n';
                const bool both = a <= p && q <= b, holdsQ = a <= q && q <= b;
                expected += (holdsQ ? "" : marker) + (both ? std::to_string(p) + '\n' : "OK\n");
            }
            expected += '\n';
        }
    }
    input += "0 0\n";
    expectAnswers(input, expected);
    EXPECT_TRUE(run(UNIQUE_PLAIN, input).out == expected);
    EXPECT_TRUE(run(UNIQUE_BASE, input).out == expected);
}

// Values crafted against the tables of unique-seeded, whose hash takes one
// known seed for every table it builds (bench/crafted.hpp): values that all
// home in one small part of the table, in a case that fits in the cache and
// in one that does not, and values whose homes climb more slowly than the run
// of entries they fill. Each defeats every table the build tries, so that X
// comes from the sort (kernels_test shows it for these very values). Probed
// to the end, the large ones cost 20 s of CPU time or more; bounded, the run
// costs about what random values do (well under 0.5 s, also with the
// sanitizers) and answers as unique does with a fresh seed.
TEST(Unique, CraftedValuesCostLittle)
{
    for (const auto& [kind, count] : {std::pair{"collide", "4096"}, {"collide", "262144"}, {"climb", "262144"}}) {
        SCOPED_TRACE(std::string(kind) + " " + count);
        const Outcome input = run(MAKE_INPUT, "", {.args = {kind, count}});
        ASSERT_EQ(input.status, 0);
        const Outcome seeded = run(UNIQUE_SEEDED, input.out, {.cpuSeconds = 10});
        EXPECT_EQ(seeded.status, 0) << "128 + 24 is SIGXCPU";
        const Outcome fresh = run(UNIQUE, input.out);
        EXPECT_EQ(fresh.status, 0);
        const auto [differs, same] = std::mismatch(seeded.out.begin(), seeded.out.end(), fresh.out.begin(), fresh.out.end());
        EXPECT_TRUE(differs == seeded.out.end() && same == fresh.out.end())
            << "the answers part at line " << std::count(seeded.out.begin(), differs, '\n') + 1;
        const auto oks = std::count(fresh.out.begin(), fresh.out.end(), 'K');
        EXPECT_GT(oks, 10); // some OK, mostly values
        EXPECT_LT(oks, std::stoi(count) * 3 / 4);
    }
}

// Answers straight from the definition, independent of the solver's ways.
struct Case {
    int32_t count; // as announced; the values follow only when positive
    std::vector<int32_t> values;
    std::vector<std::pair<int32_t, int32_t>> queries;
};

std::string bruteForce(const std::vector<Case>& cases, bool loud)
{
    std::string out;
    for (const Case& c : cases) {
        std::vector<int32_t> v = c.values;
        size_t padded = 1;
        while (padded < v.size())
            padded *= 2;
        v.resize(padded, -1);
        const int64_t last = static_cast<int64_t>(padded) - 1;
        // firstTime[i]: no slot before i holds v[i].
        std::vector<bool> firstTime(padded);
        std::set<int32_t> earlier;
        for (size_t i = 0; i < padded; ++i)
            firstTime[i] = earlier.insert(v[i]).second;
        for (auto [a1, b1] : c.queries) {
            // 0-based slots; positions past the end act as the last slot.
            const int64_t a = std::min<int64_t>(std::max<int64_t>(a1, 1) - 1, last);
            const int64_t b = std::min<int64_t>(std::max<int64_t>(b1, 0) - 1, last);
            std::string answer = "OK\n";
            bool unseen = true;
            if (a <= b) {
                for (int64_t i = a; i <= b; ++i)
                    unseen = unseen && firstTime[static_cast<size_t>(i)];
                // The rightmost slot whose value comes again before b.
                std::set<int32_t> later;
                for (int64_t i = b; i >= a && answer == "OK\n"; --i)
                    if (!later.insert(v[static_cast<size_t>(i)]).second)
                        answer = std::to_string(v[static_cast<size_t>(i)]) + '\n';
            } else if (a == 0) {
                unseen = true; // only slot 0 is looked at
            } else {
                // A reversed range looks at the two slots beside the boundary
                // between b and a that the widest aligned block puts there.
                const uint64_t lo = static_cast<uint64_t>(std::max<int64_t>(b, 0)), hi = static_cast<uint64_t>(a);
                uint64_t bit = 1;
                while ((bit << 1) <= (lo ^ hi))
                    bit <<= 1;
                const uint64_t z = hi & ~(bit - 1);
                unseen = firstTime[z - 1] && firstTime[z];
            }
            if (loud && unseen)
                out += marker;
            out += answer;
        }
        out += '\n';
    }
    return out;
}

// Random inputs of `rounds` runs, each of up to `maxCases` cases of up to
// `maxCount` values and `maxQueries` queries, against the brute force.
void compareWithBruteForce(uint32_t seed, int rounds, int maxCases, int maxCount, int maxQueries)
{
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::vector<std::string> spaces = {" ", " ", " ", "\n", "\t", "  ", "\r\n", "\n\n", "\v", "\f"};
    auto number = [&](int64_t n) {
        std::string s = std::to_string(n);
        if (pick(0, 20) == 0)
            s.insert(n < 0 ? 1 : 0, 2, '0');
        if (n >= 0 && pick(0, 20) == 0)
            s.insert(0, 1, '+');
        return s + spaces[static_cast<size_t>(pick(0, static_cast<int>(spaces.size()) - 1))];
    };
    for (int round = 0; round < rounds; ++round) {
        std::vector<Case> cases(static_cast<size_t>(pick(1, maxCases)));
        std::string input;
        for (Case& c : cases) {
            c.count = pick(-2, maxCount);
            const int alphabet = pick(0, 1) ? pick(1, 12) : pick(1, std::max(1, 2 * c.count));
            for (int i = 0; i < c.count; ++i) {
                int32_t value = pick(-1, alphabet);
                if (pick(0, 30) == 0)
                    value = pick(0, 1) ? INT32_MIN : INT32_MAX;
                c.values.push_back(value);
            }
            const int padded = static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(c.count, 1))));
            int queries = pick(-1, maxQueries);
            if (c.count == 0 && queries == 0)
                queries = 1; // not the terminator
            for (int q = 0; q < queries; ++q) {
                auto position = [&] {
                    switch (pick(0, 12)) {
                    case 0: return pick(-3, 0);
                    case 1: return pick(padded, padded + 3);
                    case 2: return pick(0, 1) ? INT32_MIN : INT32_MAX;
                    default: return pick(1, std::max(c.count, 1));
                    }
                };
                int32_t a = position(), b = position();
                if (a > b && pick(0, 3))
                    std::swap(a, b);
                c.queries.emplace_back(a, b);
            }
            input += number(c.count) + number(queries);
            for (int32_t value : c.values)
                input += number(value);
            for (auto [a, b] : c.queries)
                input += number(a) + number(b);
        }
        input += "0 0\n";
        SCOPED_TRACE("round " + std::to_string(round));
        const Outcome loud = run(UNIQUE, input);
        ASSERT_EQ(loud.out, bruteForce(cases, true)) << input;
        ASSERT_EQ(loud.status, 0);
        const Outcome quiet = run(UNIQUE_QUIET, input);
        ASSERT_EQ(quiet.out, bruteForce(cases, false)) << input;
        ASSERT_EQ(quiet.status, 0);
        const Outcome plain = run(UNIQUE_PLAIN, input);
        ASSERT_EQ(plain.out, loud.out) << input;
        const Outcome base = run(UNIQUE_BASE, input);
        ASSERT_EQ(base.out, loud.out) << input;
    }
}

TEST(Unique, AgreesWithBruteForce)
{
    compareWithBruteForce(20261221, 40, 60, 40, 30);
}

// Two values u and v with one home group and one tag in the tables of
// unique-seeded, for a case of 64 slots and one of 4096, so that v's entry
// stands after u's and is found only past it: u, v, v, u, v, distinct
// values, then v, u, v; all ranges of the small case and random ones of the
// larger, against the brute force.
TEST(Unique, ValuesWithOneTagInOneGroup)
{
    std::mt19937 rng(20261229);
    for (const int32_t count : {64, 4096}) {
        SCOPED_TRACE(count);
        const auto [u, v] = sameGroupAndTag(KNOWN_SEED, static_cast<size_t>(count));
        ASSERT_NE(u, v);
        Case c{count, {u, v, v, u, v}, {}};
        for (int32_t k = 0; static_cast<int32_t>(c.values.size()) < count - 3; ++k)
            c.values.push_back((1 << 21) + k);
        c.values.insert(c.values.end(), {v, u, v});
        for (int32_t a = 1; a <= count && c.queries.size() < 3000; ++a)
            for (int32_t b = a; b <= count && c.queries.size() < 3000; b += count == 64 ? 1 : 1 + static_cast<int32_t>(rng() % 900))
                c.queries.emplace_back(a, b);
        std::string input = std::to_string(count) + ' ' + std::to_string(c.queries.size()) + '\n';
        for (const int32_t x : c.values)
            input += std::to_string(x) + ' ';
        for (const auto& [a, b] : c.queries)
            input += std::to_string(a) + ' ' + std::to_string(b) + '\n';
        const Outcome r = run(UNIQUE_SEEDED, input + "0 0\n");
        EXPECT_TRUE(r.out == bruteForce({c}, true));
        EXPECT_EQ(r.status, 0);
    }
}

// Cases long enough for the marks of repeats over many words and for the
// queries' reading ahead: thousands of values, hundreds of queries per case.
TEST(Unique, AgreesWithBruteForceOnLongCases)
{
    compareWithBruteForce(20261222, 12, 4, 5000, 400);
}

// Cases past the most that the solver keeps room for, up to 200,000 values,
// which take a case room of their own and one table's groups, and are
// answered as read.
TEST(Unique, AgreesWithBruteForcePastTheKeptRoom)
{
    compareWithBruteForce(20261224, 3, 2, 200000, 3000);
}

// More queries than a chunk holds (at least 1024), so that chunks fill up
// before the last one is cut short.
TEST(Unique, AgreesWithBruteForceOverFullChunks)
{
    compareWithBruteForce(20261223, 3, 2, 3000, 2600);
}

// A million distinct values with a few thousand planted repeats, each copying
// the value of an earlier slot far to its left, so that the answers of wide
// ranges lie deep inside them.
// Inside a range, the repeats are exactly the planted pairs that lie wholly in it.
TEST(Unique, WideRangesFindRepeatsDeepInside)
{
    const int32_t count = 1 << 20;
    std::mt19937 rng(20261221);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    std::vector<int32_t> values(count);
    for (int32_t i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = i + 1;
    // An earlier slot p of even index for each later slot q of odd index,
    // each slot in at most one pair.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::set<int32_t> used;
    while (pairs.size() < 3000) {
        const int32_t p = 2 * pick(0, count / 2 - 1);
        const int32_t q = std::min(count - 1, p + 1 + 2 * pick(0, pick(0, 1) ? 100 : count / 4));
        if (used.insert(p).second && used.insert(q).second) {
            pairs.emplace_back(p, q);
            values[static_cast<size_t>(q)] = values[static_cast<size_t>(p)];
        }
    }
    std::string input = std::to_string(count) + " 400\n";
    for (const int32_t v : values)
        input += std::to_string(v) + ' ';
    input += '\n';
    std::string expected;
    for (int k = 0; k < 400; ++k) {
        int32_t a = pick(0, count - 1), b = pick(0, count - 1);
        if (k % 4 == 0)
            b = std::min(count - 1, a + pick(0, 5000));
        if (a > b)
            std::swap(a, b);
        input += std::to_string(a + 1) + ' ' + std::to_string(b + 1) + '\n';
        int32_t furthest = -1;
        bool repeats = false;
        for (const auto& [p, q] : pairs) {
            repeats = repeats || (a <= q && q <= b);
            if (a <= p && q <= b)
                furthest = std::max(furthest, p);
        }
        if (!repeats)
            expected += marker;
        expected += furthest < 0 ? "OK\n" : std::to_string(values[static_cast<size_t>(furthest)]) + '\n';
    }
    input += "0 0\n";
    expectAnswers(input, expected + '\n');
    EXPECT_TRUE(run(UNIQUE_PLAIN, input).out == expected + '\n');
}

// ---- Large cases, as whole runs of every build meet them.

// A case as the generator lays it out: the header, a value a line, a range a
// line; `after` follows the ranges.
std::string caseText(const std::vector<int32_t>& values, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                     const std::string& after = "0 0\n")
{
    std::string s;
    s.reserve(12 * values.size() + 24 * ranges.size() + after.size() + 32);
    const auto put = [&s](int64_t x, char end) {
        char digits[24];
        s.append(digits, std::to_chars(digits, digits + sizeof digits, x).ptr);
        s += end;
    };
    put(static_cast<int64_t>(values.size()), ' ');
    put(static_cast<int64_t>(ranges.size()), '\n');
    for (const int32_t v : values)
        put(v, '\n');
    for (const auto& [a, b] : ranges) {
        put(a, ' ');
        put(b, '\n');
    }
    return s + after;
}

// The answers of ranges of positions within 1..n by the rule itself: with
// prev[i] the previous position of the value at i (0 for none), the largest
// prev over a..b is the earlier occurrence of the answer's repeat when it is
// a or more, and is 0 exactly when every value there occurs first.
std::string answersByRule(const std::vector<int32_t>& values, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                          bool loud)
{
    std::vector<int32_t> prev(values.size() + 1);
    std::map<int32_t, int32_t> latest;
    for (size_t i = 1; i <= values.size(); ++i)
        prev[i] = std::exchange(latest[values[i - 1]], static_cast<int32_t>(i));
    std::string out;
    for (const auto& [a, b] : ranges) {
        const int32_t m = *std::max_element(prev.begin() + a, prev.begin() + b + 1);
        if (m == 0 && loud)
            out += marker;
        out += m >= a ? std::to_string(values[static_cast<size_t>(m) - 1]) + '\n' : "OK\n";
    }
    return out;
}

// n ranges within 1..count of log-uniform widths.
std::vector<std::pair<int32_t, int32_t>> randomRanges(std::mt19937& rng, int32_t count, size_t n)
{
    std::vector<std::pair<int32_t, int32_t>> ranges;
    while (ranges.size() < n) {
        const auto width = static_cast<int32_t>(
            std::exp2(std::uniform_real_distribution<double>(0, std::log2(count))(rng)));
        const auto a = static_cast<int32_t>(1 + rng() % static_cast<uint32_t>(count - width + 1));
        ranges.emplace_back(a, a + width - 1);
    }
    return ranges;
}

// Large cases of few distinct values, where the parts would not pay, linked
// in blocks: 300 values; and the same with a distinct value in every 20th
// slot, 30000 in all, more than a block's table takes where the case is one
// block, which is then linked by one table larger than the cache.
TEST(Unique, LargeCaseOfFewValues)
{
    for (const int32_t distinctEvery : {0, 20}) {
        std::mt19937 rng(20261232);
        std::vector<int32_t> values(600000);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = distinctEvery != 0 && i % static_cast<size_t>(distinctEvery) == 0
                            ? static_cast<int32_t>(1000 + i)
                            : static_cast<int32_t>(rng() % 300) - 150;
        const std::vector<std::pair<int32_t, int32_t>> ranges =
            randomRanges(rng, static_cast<int32_t>(values.size()), 3000);
        const std::string input = caseText(values, ranges);
        const std::string loud = answersByRule(values, ranges, true) + '\n';
        for (const Build& b : builds) {
            const Outcome r = run(b.path, input);
            EXPECT_TRUE(r.out == (b.loud ? loud : withoutMarkers(loud))) << b.path << ", distinct every " << distinctEvery;
            EXPECT_EQ(r.status, 0) << b.path;
        }
    }
}

// A case of 300000 values and 120000 ranges, some 3 MB of input, which the
// helpers parse in rounds, the values stored and the ranges answered, laid
// out in every way the input may come: a range a line, a number a line, all
// on one line, CR LF line ends and tabs, tokens that only the reader's own
// parse takes (a sign, 20 leading zeros), and tokens longer than the bytes
// the solver holds at hand (3 MiB of leading zeros), in which a round finds
// no white space to end at, so that the reader takes them as read, and
// before which a round stops far from its end. A stretch of
// 20000 ranges of one of the first 9 slots, whose lines hold the marker,
// outweighs its input eight times. Against the rule, for the build with
// eight helpers and the one whose pieces hold a few numbers, with the input
// from a file and, a range a line, through a pipe written 512 bytes at a
// time, which the rounds read on while it fills.
TEST(Unique, ValuesAndRangesInEveryLayout)
{
    std::mt19937 rng(20261235);
    const int32_t count = 300000;
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (int32_t& v : values)
        v = static_cast<int32_t>(rng() % 200000);
    std::vector<std::pair<int32_t, int32_t>> ranges = randomRanges(rng, count, 100000);
    for (int32_t k = 0; k < 20000; ++k) {
        const int32_t a = 1 + k % 9;
        ranges.insert(ranges.begin() + 40000 + k, {a, a});
    }
    // The rule, over a table of the largest prev of each 2^j slots.
    std::vector<int32_t> prev(values.size() + 1);
    std::map<int32_t, int32_t> latest;
    for (size_t i = 1; i <= values.size(); ++i)
        prev[i] = std::exchange(latest[values[i - 1]], static_cast<int32_t>(i));
    std::vector<std::vector<int32_t>> most{prev};
    for (size_t w = 1; 2 * w <= prev.size(); w *= 2) {
        const std::vector<int32_t>& below = most.back();
        std::vector<int32_t> level(prev.size() - 2 * w + 1);
        for (size_t i = 0; i < level.size(); ++i)
            level[i] = std::max(below[i], below[i + w]);
        most.push_back(std::move(level));
    }
    std::string expected;
    for (const auto& [a, b] : ranges) {
        const auto j = static_cast<size_t>(std::bit_width(static_cast<uint32_t>(b - a + 1)) - 1);
        const int32_t m = std::max(most[j][static_cast<size_t>(a)], most[j][static_cast<size_t>(b + 1) - (size_t{1} << j)]);
        if (m == 0)
            expected += marker;
        expected += m >= a ? std::to_string(values[static_cast<size_t>(m) - 1]) + '\n' : "OK\n";
    }
    expected += '\n';
    struct Layout {
        const char* name;
        const char *between, *after; // the ends of a range, and after it
        size_t zeros;                // before some of the ends: tokens that only the reader takes
        bool piped;
    };
    const Layout layouts[] = {{"a range a line", " ", "\n", 0, false},
                              {"a range a line, through a pipe", " ", "\n", 0, true},
                              {"a number a line", "\n", "\n", 0, false},
                              {"one line", " ", " ", 0, false},
                              {"CR LF and tabs", "\t", "\r\n", 0, false},
                              {"tokens only the reader takes", " ", "\n", 20, false},
                              {"tokens longer than the bytes at hand", " ", "\n", size_t{3} << 20, false}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        std::string input = std::to_string(count) + ' ' + std::to_string(ranges.size()) + '\n';
        for (size_t k = 0; k < values.size(); ++k) {
            if (l.zeros == 20 && k % 1000 == 0)
                input += '+';
            if (l.zeros == 20 ? k % 1777 == 0 : l.zeros > 0 && k == 150000)
                input.append(l.zeros, '0');
            input.append(std::to_string(values[k])).append(k % 2 == 0 ? l.between : l.after);
        }
        for (size_t k = 0; k < ranges.size(); ++k) {
            const auto [a, b] = ranges[k];
            if (l.zeros == 20 && k % 1000 == 0)
                input += '+';
            input.append(std::to_string(a)).append(l.between);
            if (l.zeros == 20 ? k % 1777 == 0 : l.zeros > 0 && k % 40000 == 39999)
                input.append(l.zeros, '0');
            input.append(std::to_string(b)).append(l.after);
        }
        input += "\n0 0\n";
        for (const char* build : {UNIQUE_HELPED, UNIQUE_PLAIN}) {
            const Outcome r = l.piped ? runPiped(build, input, {.feedBytes = 512}) : run(build, input);
            EXPECT_TRUE(r.out == expected) << build << ": " << r.out.size() << " bytes of " << expected.size();
            EXPECT_EQ(r.status, 0) << build << ": " << r.err;
        }
    }
}

// The run of every build on a case of `count` values and `queries` ranges
// whose header claims one range more than come before a bad token.
void expectAnswersBeforeBadInput(int32_t count, int32_t queries)
{
    std::mt19937 rng(20261233);
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (int32_t& v : values)
        v = static_cast<int32_t>(rng() % 200000);
    const std::vector<std::pair<int32_t, int32_t>> ranges = randomRanges(rng, count, static_cast<size_t>(queries));
    // The header claims one range more than come before the bad token.
    std::string input = caseText(values, ranges, "1 x\n0 0\n");
    input.replace(0, input.find('\n'), std::to_string(values.size()) + ' ' + std::to_string(ranges.size() + 1));
    const std::string loud = answersByRule(values, ranges, true);
    const std::string line = std::to_string(1 + values.size() + ranges.size() + 1);
    for (const Build& b : builds) {
        const Outcome r = run(b.path, input);
        EXPECT_TRUE(r.out == (b.loud ? loud : withoutMarkers(loud))) << b.path << ": " << r.out.size() << " bytes";
        EXPECT_EQ(r.err, std::string(b.loud ? "unique" : "unique-quiet") + ": line " + line +
                             ": not a decimal integer: \"x\" (case 1, whose header is on line 1)\n")
            << b.path;
        EXPECT_EQ(r.status, 1) << b.path;
    }
}

// A case whose input fails among its ranges: every build writes the
// answers of every range read before it, then the message, and exits 1. A
// large case; and a small one whose ranges the build that answers every
// case in rounds of its helpers takes in rounds, up to the round that holds
// the bad token, whose ranges from that token on it reads a chunk at a
// time.
TEST(Unique, CaseAnswersWhatItReadBeforeBadInput)
{
    for (const auto& [count, queries] : {std::pair{300000, 3000}, std::pair{3000, 4500}}) {
        SCOPED_TRACE(count);
        expectAnswersBeforeBadInput(count, queries);
    }
}

#ifndef SANITIZED
// Under a limit of address space, the solver with eight helpers finishes a
// case of 2^23 values and more, whose values it links in parts with them,
// wherever the solver alone on one processor does, and gives the same
// answers: its helpers take no address space that the case then lacks, and
// where they find none, the caller works alone. The least limit at which the
// one alone finishes is found to a MiB, and the limits from there up are
// swept.
TEST(Unique, AddressSpaceLimitsThatFitAlsoFitWithHelpers)
{
    std::mt19937 rng(20261234);
    std::vector<int32_t> values((1 << 23) + 1000);
    for (int32_t& v : values)
        v = static_cast<int32_t>(rng() % (1u << 30));
    const std::string input = caseText(values, randomRanges(rng, static_cast<int32_t>(values.size()), 300000));
    const auto alone = [&](rlim_t mib) { return run(UNIQUE, input, {.memoryBytes = mib << 20, .processors = 1}); };
    const Outcome whole = alone(4096);
    ASSERT_EQ(whole.status, 0) << whole.err;
    rlim_t fails = 16, fits = 4096; // MiB
    while (fits - fails > 1) {
        const rlim_t mid = (fails + fits) / 2;
        (alone(mid).status == 0 ? fits : fails) = mid;
    }
    for (const rlim_t above : std::initializer_list<rlim_t>{0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377}) {
        const Outcome r = run(UNIQUE_HELPED, input, {.memoryBytes = (fits + above) << 20});
        EXPECT_EQ(r.status, 0) << fits << " + " << above << " MiB: " << r.err;
        EXPECT_TRUE(r.out == whole.out) << fits << " + " << above << " MiB";
    }
}
#endif

} // namespace
