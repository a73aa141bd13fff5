// Black-box tests of grille: standard input in; standard output bytes,
// standard error and exit status out.
#include "run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A case's output around one dump of its working matrix.
std::string fourTurns(const std::string& dump)
{
    return dump + "0 -> 1\n" + dump + "1 -> 0\n" + dump + "0 -> 1\n" + dump + "1 -> 0\n";
}

// The output for a series of sides as read: dumps of d rows of d 0 bytes.
std::string printed(const std::vector<int32_t>& sides)
{
    std::string out;
    for (const int32_t d : sides) {
        std::string dump;
        for (int32_t i = 0; i < d; ++i)
            dump += std::string(static_cast<size_t>(d), '\0') + '\n';
        out += fourTurns(dump);
    }
    return out;
}

// out == want, reported by size and first difference: a dump of mostly 0
// bytes says little.
testing::AssertionResult sameBytes(const std::string& out, const std::string& want)
{
    if (out == want)
        return testing::AssertionSuccess();
    const auto first = std::mismatch(out.begin(), out.end(), want.begin(), want.end()).first - out.begin();
    return testing::AssertionFailure() << out.size() << " bytes, expected " << want.size()
                                       << "; first difference at byte " << first;
}

testing::AssertionResult isPrinted(const std::string& out, const std::vector<int32_t>& sides)
{
    return sameBytes(out, printed(sides));
}

std::string line(size_t length, char c)
{
    return std::string(length, c) + '\n';
}

TEST(Grille, ExactBytes)
{
    const std::string closing = "0 -> 1\n1 -> 0\n0 -> 1\n1 -> 0\n";
    const struct {
        std::string input, output;
        size_t size;
    } cases[] = {
        {"0\n", closing, 28},
        {"1\n0\nx\n0\n", fourTurns(std::string("\0\n", 2)) + closing, 64},
        {"2\n00\n00\nab\ncd\n0\n", fourTurns(std::string("\0\0\n\0\0\n", 6)) + closing, 52 + 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome r = run(GRILLE, c.input);
        EXPECT_EQ(r.out, c.output);
        EXPECT_EQ(r.out.size(), c.size);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Grille, LargestSide)
{
    std::string input = "1000\n";
    for (int i = 0; i < 2000; ++i)
        input += line(i % 3 == 0 ? 1000 : static_cast<size_t>(i % 997), i % 2 ? '0' : 'k');
    input += "0\n";
    const Outcome r = run(GRILLE, input);
    EXPECT_EQ(r.out.size(), 4u * 1000 * 1001 + 28 + 28);
    EXPECT_TRUE(isPrinted(r.out, {1000, 0}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

struct Example {
    const char* name;
    std::string input;
    std::vector<int32_t> sides; // the sides the cases run with, in order
};

const std::vector<Example> examples = {
    {"closing side without a line end", "0", {0}},
    {"nothing after the closing side is read", "0\n" + std::string(3000, 'z') + "\n-", {0}},
    {"signed zeros close", "+0\n-0\n", {0}},
    {"signs and leading zeros", "+002\na\nb\nc\nd\n-0001\n00\n", {2, -1, 0}},
    {"empty lines before a side are skipped", "\n\n \t\n1\nx\ny\n\n\n\v0\n", {1, 0}},
    {"empty rows are rows", "2\n\n\n\n\n1\n\n\n0\n", {2, 1, 0}},
    {"rows of digits and blanks are rows", "2\n1\n \n-3\n0\n1\n5\n7\n0\n", {2, 1, 0}},
    {"short and long rows", "3\n0\n0000000\n\n1\n12345\n\n0\n", {3, 0}},
    {"rows of 1000 characters", "2\n" + line(1000, 'a') + line(1000, '0') + "\n" + line(1000, '\t') + "0\n", {2, 0}},
    {"NUL and other bytes in rows", std::string("1\n\0\xff\r\n\0\n0\n", 10), {1, 0}},
    {"a larger case after a smaller one", "1\na\nb\n3\n1\n2\n3\n4\n5\n6\n2\nq\nr\ns\nt\n0\n", {1, 3, 2, 0}},
    // Only the character after the side is dropped; the rest of its line is
    // the first grille row.
    {"text after the side is the first row", "1 x\n3\n0\n", {1, 0}},
    {"an empty rest is an empty row", "1x\n2\n0\n", {1, 0}},
    {"CRLF line ends", "1\r\nx\r\ny\r\n0\r\n", {1, 0}},
    {"a lone CR is a row's own byte", "2\nab\r\rcd\r\n\ref\ngh\nij\n0\n", {2, 0}},
    {"rest of the side line of 1000 characters", "1 " + line(1000, '0') + "a\n0\n", {1, 0}},
    {"negative side reads no rows", "-3\n2\na\nb\nc\nd\n0\n", {-3, 2, 0}},
    {"most negative side", "-2147483648\n0\n", {-2147483648, 0}},
    // A side that is not a number keeps the previous side, -1 at first, and
    // drops the character that stopped it.
    {"first side not a number", "x\n0\n", {-1, 0}},
    {"several non-numbers", "ab\n0\n", {-1, -1, 0}},
    {"NUL byte for a side", std::string("\0" "0\n", 3), {-1, 0}},
    {"non-number repeats the previous side", "1\na\nb\nx\nc\n0\n", {1, 1, 0}},
    {"non-number after a negative side", "-5\nx\n0\n", {-5, -5, 0}},
    {"lone sign", "-\n0\n", {-1, 0}},
    {"the sign and the character after it go", "+x0\n", {-1, 0}},
    {"two signs", "+-1\nq\nr\n0\n", {-1, 1, 0}},
    {"sign then a blank", "- 0\n", {-1, 0}},
};

TEST(Grille, Examples)
{
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        const Outcome r = run(GRILLE, e.input);
        EXPECT_TRUE(isPrinted(r.out, e.sides));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

struct Failure {
    const char* name;
    std::string input;
    std::vector<int32_t> sides; // the cases written before the failure
    std::string message;        // standard error after "grille: "
};

const std::string ended = "input ended before the closing side 0";
const std::string overLimit = "is over the limit of 1000";
const std::string outOfRange = "number out of the signed 32-bit range";
const std::string longRow = "a row of more than 1000 characters";
// A fault inside a case names the case and the line of its side.
const std::string inCase1 = " (case 1, which starts on line 1)";

const std::vector<Failure> failures = {
    {"empty input", "", {}, "line 1: " + ended},
    {"only blank lines", "\n\n \n", {}, "line 3: " + ended},
    {"end after a complete case", "1\na\nb\n", {1}, "line 3: " + ended},
    {"end after the side's line", "3\n", {3}, "line 1: " + ended},
    {"end right after the side", "2", {2}, "line 1: " + ended},
    {"end among the rows", "2\n00\n00\nab", {2}, "line 4: " + ended},
    {"end after a non-number", "1\na\nb\n?", {1, 1}, "line 4: " + ended},
    {"end after a sign", "1\na\nb\n\n-", {1}, "line 5: " + ended},
    {"side 1001", "1\na\nb\n1001\n", {1}, "line 4: a side of 1001 " + overLimit},
    {"side at the 32-bit top", "2147483647\n", {}, "line 1: a side of 2147483647 " + overLimit},
    {"just past the top", "1\na\nb\n\n 2147483648\n0\n", {1}, "line 5: " + outOfRange + ": \"2147483648\""},
    {"just past the bottom", "-2147483649\n0\n", {}, "line 1: " + outOfRange + ": \"-2147483649\""},
    {"far past the top", "+000099999999999999999999x\n", {}, "line 1: " + outOfRange + ": \"+000099999999999999999999\""},
    {"a long number cut short", std::string(40, '9') + "\n", {}, "line 1: " + outOfRange + ": \"" + std::string(32, '9') + "\"..."},
    {"grille row of 1001 characters", "1\n" + line(1001, '0') + "a\n0\n", {}, "line 2: " + longRow + inCase1},
    {"text row of 1001 characters", "2\nab\ncd\nef\n" + line(1001, 'x') + "0\n", {}, "line 5: " + longRow + inCase1},
    {"long row at the end of input", "1\na\n" + std::string(1001, 'b'), {}, "line 3: " + longRow + inCase1},
    {"rest of the side line too long", "1 " + line(1001, '0') + "a\n0\n", {}, "line 1: " + longRow + inCase1},
    {"long row in the third case", "1\na\nb\n1\nc\nd\n\n\n2\nab\n" + line(1001, 'x') + "0\n", {1, 1},
     "line 11: " + longRow + " (case 3, which starts on line 9)"},
    {"long row in a case of the previous side", "2\nab\ncd\nef\ngh\n?\n" + line(1001, 'y') + "0\n", {2},
     "line 7: " + longRow + " (case 2, which starts on line 6)"},
};

TEST(Grille, BadInputStopsWithMessage)
{
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        const Outcome r = run(GRILLE, f.input);
        EXPECT_TRUE(isPrinted(r.out, f.sides));
        EXPECT_EQ(r.err, "grille: " + f.message + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

// A CR just before a line end belongs to the line end: every example and
// every failure without a CR of its own reads the same with CRLF line ends.
TEST(Grille, CrlfReadsAsLf)
{
    std::vector<std::string> inputs;
    for (const Example& e : examples)
        inputs.push_back(e.input);
    for (const Failure& f : failures)
        inputs.push_back(f.input);
    std::erase_if(inputs, [](const std::string& input) { return input.find('\r') != std::string::npos; });
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        std::string crlf;
        for (const char c : input)
            crlf += c == '\n' ? "\r\n" : std::string(1, c);
        const Outcome lf = run(GRILLE, input), cr = run(GRILLE, crlf);
        EXPECT_TRUE(cr.out == lf.out) << cr.out.size() << " bytes, with LF " << lf.out.size();
        EXPECT_EQ(cr.err, lf.err);
        EXPECT_EQ(cr.status, lf.status);
    }
}

// Whatever the rows hold, one line each, the output follows the sides alone.
TEST(Grille, RowsNeverChangeTheOutput)
{
    std::mt19937 rng(20261221);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::vector<std::string> before = {"", "", "", "\n", " ", "\n\n", "\t \n", "\r\n"};
    for (int round = 0; round < 30; ++round) {
        std::vector<int32_t> sides;
        std::string input;
        for (int c = pick(1, 12); c > 0; --c) {
            int32_t d = pick(0, 9) ? pick(-3, 40) : pick(41, 400);
            if (d == 0)
                d = 1;
            sides.push_back(d);
            input += before[static_cast<size_t>(pick(0, static_cast<int>(before.size()) - 1))];
            std::string side = std::to_string(d);
            if (pick(0, 10) == 0)
                side.insert(d < 0 ? 1 : 0, d < 0 ? "0" : "+0");
            input += side + '\n';
            for (int32_t row = 0; row < 2 * d; ++row) {
                int length;
                switch (pick(0, 5)) {
                case 0: length = 0; break;
                case 1: length = pick(1000 - 3, 1000); break;
                case 2: length = pick(0, d); break;
                default: length = pick(0, 2 * d); break;
                }
                for (int i = 0; i < length; ++i) {
                    int byte = pick(0, 255);
                    input += static_cast<char>(byte == '\n' ? '0' : byte);
                }
                input += '\n';
            }
        }
        input += "0\n";
        sides.push_back(0);
        SCOPED_TRACE("round " + std::to_string(round));
        const Outcome r = run(GRILLE, input);
        ASSERT_TRUE(isPrinted(r.out, sides));
        ASSERT_EQ(r.err, "");
        ASSERT_EQ(r.status, 0);
    }
}

// The turns seen from outside: a build whose working matrix starts each case
// from the pattern (i + 16 j) mod 251 instead of zeros prints, for every side,
// the four quarter turns anticlockwise of that pattern, as turned here one
// cell at a time. Sides around multiples of 8 take the block moves, their
// tails and both together; a smaller case after a larger one turns only its
// own square.
TEST(Grille, TurnsMoveEveryCellWhereAQuarterTurnMust)
{
    std::vector<int32_t> sides;
    for (int32_t d = 1; d <= 26; ++d)
        sides.push_back(d);
    for (const int32_t d : {63, 64, 65, 999, 1000, 17, 8, 1})
        sides.push_back(d);
    std::string input, want;
    for (const int32_t d : sides) {
        input += std::to_string(d) + "\n";
        for (int32_t row = 0; row < 2 * d; ++row)
            input += "0\n";
        const auto n = static_cast<size_t>(d);
        std::vector<std::string> plane(n, std::string(n, '\0'));
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                plane[i][j] = static_cast<char>((i + 16 * j) % 251);
        for (int k = 0; k < 4; ++k) {
            for (const std::string& row : plane)
                want += row + '\n';
            want += k % 2 == 0 ? "0 -> 1\n" : "1 -> 0\n";
            std::vector<std::string> turned(n, std::string(n, '\0'));
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j)
                    turned[n - 1 - j][i] = plane[i][j];
            plane = turned;
        }
    }
    input += "0\n";
    want += "0 -> 1\n1 -> 0\n0 -> 1\n1 -> 0\n";
    const Outcome r = run(GRILLE_PATTERN, input);
    EXPECT_TRUE(sameBytes(r.out, want));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

} // namespace
