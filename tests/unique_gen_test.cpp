// Black-box tests of unique-gen: a header in; the case written, standard
// error and exit status out, and what the solver makes of the case.
#include "run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int64_t topValue = int64_t{1} << 30;

bool inRange(std::optional<int64_t> n, int64_t lo, int64_t hi)
{
    return n && lo <= *n && *n <= hi;
}

// `out` is one generated case of v values and q queries: the header echo,
// v values from 0 to 2^30, q ranges 1 <= a <= b <= v, an empty line, "0 0".
void expectCase(const std::string& out, int32_t v, int32_t q)
{
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.back(), '\n');
    const std::vector<std::string_view> all = lines(out);
    const size_t values = static_cast<size_t>(std::max(v, 0)), queries = static_cast<size_t>(std::max(q, 0));
    ASSERT_EQ(all.size(), 1 + values + queries + 2);
    EXPECT_EQ(all[0], std::to_string(v) + ' ' + std::to_string(q));
    for (size_t i = 1; i <= values; ++i)
        ASSERT_TRUE(inRange(plainInteger(all[i]), 0, topValue)) << "line " << i + 1 << ": " << all[i];
    for (size_t i = 1 + values; i <= values + queries; ++i) {
        const size_t space = all[i].find(' ');
        const std::optional<int64_t> a = plainInteger(all[i].substr(0, space));
        const std::optional<int64_t> b =
            space == std::string_view::npos ? std::nullopt : plainInteger(all[i].substr(space + 1));
        ASSERT_TRUE(inRange(a, 1, v) && inRange(b, *a, v)) << "line " << i + 1 << ": " << all[i];
    }
    EXPECT_EQ(all[all.size() - 2], "");
    EXPECT_EQ(all.back(), "0 0");
}

TEST(UniqueGen, CasesOfSeveralSizes)
{
    for (auto [v, q] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {1, 40}, {7, 0}, {2, 3}, {100, 100},
                                                                {5000, 3000}, {-3, 0}, {0, -7}, {-2147483648, -1}}) {
        SCOPED_TRACE(std::to_string(v) + " " + std::to_string(q));
        const Outcome r = run(UNIQUE_GEN, std::to_string(v) + " " + std::to_string(q) + "\n");
        expectCase(r.out, v, q);
        EXPECT_TRUE(r.out.ends_with("\n\n0 0\n"));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // No values and no queries: the echo, the empty line and "0 0", whatever the counts.
    EXPECT_EQ(run(UNIQUE_GEN, "0 0\n").out, "0 0\n\n0 0\n");
    EXPECT_EQ(run(UNIQUE_GEN, "-3 -2147483648\n").out, "-3 -2147483648\n\n0 0\n");
}

// The draws reach both ends of their ranges.
TEST(UniqueGen, DrawsCoverTheirRanges)
{
    const std::string values = run(UNIQUE_GEN, "5000 0\n").out;
    ASSERT_NO_FATAL_FAILURE(expectCase(values, 5000, 0));
    const std::vector<std::string_view> valueLines = lines(values);
    std::vector<int64_t> drawn;
    for (size_t i = 1; i <= 5000; ++i)
        drawn.push_back(*plainInteger(valueLines[i]));
    EXPECT_LT(*std::min_element(drawn.begin(), drawn.end()), topValue / 64);
    EXPECT_GT(*std::max_element(drawn.begin(), drawn.end()), topValue - topValue / 64);

    const std::string queries = run(UNIQUE_GEN, "3 600\n").out;
    ASSERT_NO_FATAL_FAILURE(expectCase(queries, 3, 600));
    const std::vector<std::string_view> queryLines = lines(queries);
    std::vector<std::string_view> seen(queryLines.begin() + 4, queryLines.begin() + 604);
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string_view>{"1 1", "1 2", "1 3", "2 2", "2 3", "3 3"}));
}

// Calls f until a call starts and ends within one second; returns that second.
template <class F>
std::time_t inOneSecond(F f)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::time_t before = std::time(nullptr);
        f();
        if (std::time(nullptr) == before)
            return before;
    }
    ADD_FAILURE() << "no attempt ran within one second";
    return 0;
}

TEST(UniqueGen, RunsWithinOneSecondWriteTheSameCase)
{
    Outcome first, second;
    inOneSecond([&] {
        first = run(UNIQUE_GEN, "2000 2000\n");
        second = run(UNIQUE_GEN, "2000 2000\n");
    });
    EXPECT_EQ(first.out, second.out);
    expectCase(first.out, 2000, 2000);
}

// The case that a run seeded with `seed` writes. The generator is the
// standard Mersenne Twister std::mt19937, each draw the low 31 bits of one
// output; all value draws come first, then two draws per query.
std::string caseOfSecond(int32_t v, int32_t q, std::time_t seed)
{
    std::independent_bits_engine<std::mt19937, 31, uint32_t> draw(static_cast<uint32_t>(seed));
    std::string s = std::to_string(v) + ' ' + std::to_string(q) + '\n';
    for (int32_t i = 0; i < v; ++i)
        s += std::to_string(draw() % 1073741825) + '\n';
    for (int32_t i = 0; i < q; ++i) {
        uint32_t a = draw() % static_cast<uint32_t>(v) + 1, b = draw() % static_cast<uint32_t>(v) + 1;
        if (a > b)
            std::swap(a, b);
        s += std::to_string(a) + ' ' + std::to_string(b) + '\n';
    }
    return s + "\n0 0\n";
}

TEST(UniqueGen, CaseFollowsTheDrawsOfTheSecond)
{
    Outcome r;
    const std::time_t second = inOneSecond([&] { r = run(UNIQUE_GEN, "3000 3000\n"); });
    EXPECT_EQ(r.out, caseOfSecond(3000, 3000, second));
}

// Signs, leading zeros, line breaks and text after the header's end change nothing.
TEST(UniqueGen, HeaderForms)
{
    struct Form {
        std::string input;
        int32_t v, q;
    };
    for (const Form& f : std::vector<Form>{{"5 3", 5, 3},
                                           {"5 3\n", 5, 3},
                                           {"+5 +3\n", 5, 3},
                                           {"0005 003\n", 5, 3},
                                           {"-0 +0\n", 0, 0},
                                           {"-00 -0002\n", 0, -2},
                                           {"\n\t 5\n\n 3\r\n", 5, 3},
                                           {"5\n3\njunk ) 1.5\n", 5, 3},
                                           {"5 3 x", 5, 3},
                                           {"5 3\n\n7 7\n", 5, 3}}) {
        SCOPED_TRACE(f.input);
        Outcome r;
        const std::time_t second = inOneSecond([&] { r = run(UNIQUE_GEN, f.input); });
        EXPECT_EQ(r.out, caseOfSecond(f.v, f.q, second));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

struct Refusal {
    std::string input;
    std::string message; // the gist of standard error after the program's name
};

TEST(UniqueGen, BadHeaderIsRefused)
{
    const std::vector<Refusal> refusals = {
        {"", "line 1: input ended before the header's two counts"},
        {"\n \n\t", "line 3: input ended before the header's two counts"},
        {"5", "line 1: input ended before the header's two counts"},
        {"5\n\n", "line 2: input ended before the header's two counts"},
        {"x", "line 1: not a decimal integer: \"x\""},
        {"5 x\n", "line 1: not a decimal integer: \"x\""},
        {"\n\n5\n3x\n", "line 4: not a decimal integer: \"3x\""},
        {"5x 3\n", "line 1: not a decimal integer: \"5x\""},
        {"5 3.5\n", "line 1: not a decimal integer: \"3.5\""},
        {"0x5 3\n", "line 1: not a decimal integer: \"0x5\""},
        {"- 3\n", "line 1: not a decimal integer: \"-\""},
        {"+-5 3\n", "line 1: not a decimal integer: \"+-5\""},
        {std::string("5\0 3\n", 5), "line 1: not a decimal integer: \"5\\x00\""},
        {"2147483648 1\n", "line 1: number out of the signed 32-bit range: \"2147483648\""},
        {"1\n-2147483649\n", "line 2: number out of the signed 32-bit range: \"-2147483649\""},
        {"99999999999999999999999 0\n", "line 1: number out of the signed 32-bit range: \"99999999999999999999999\""},
        {"0 3\n", "line 1: 3 queries need at least one value, not 0"},
        {"\n-2147483648\n2147483647\n", "line 2: 2147483647 queries need at least one value, not -2147483648"},
    };
    for (const Refusal& f : refusals) {
        SCOPED_TRACE(f.input);
        const Outcome r = run(UNIQUE_GEN, f.input);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "unique-gen: " + f.message + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

// The case read by the solver: one answer per query, then the case's empty
// line; unique differs from unique-quiet by its marker lines only.
TEST(UniqueGen, FeedsTheSolver)
{
    for (auto [v, q] :
         std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 30}, {3, 500}, {200, 0}, {1000, 1000}, {4000, 4000}}) {
        SCOPED_TRACE(std::to_string(v) + " " + std::to_string(q));
        const Outcome generated = run(UNIQUE_GEN, std::to_string(v) + " " + std::to_string(q) + "\n");
        const Outcome quiet = run(UNIQUE_QUIET, generated.out);
        EXPECT_EQ(quiet.err, "");
        EXPECT_EQ(quiet.status, 0);
        const std::vector<std::string_view> answers = lines(quiet.out);
        ASSERT_EQ(answers.size(), static_cast<size_t>(q) + 1);
        for (size_t i = 0; i < static_cast<size_t>(q); ++i)
            ASSERT_TRUE(answers[i] == "OK" || inRange(plainInteger(answers[i]), 0, topValue)) << answers[i];
        EXPECT_EQ(answers.back(), "");

        const Outcome loud = run(UNIQUE, generated.out);
        EXPECT_EQ(loud.err, "");
        EXPECT_EQ(loud.status, 0);
        EXPECT_EQ(withoutMarkers(loud.out), quiet.out);
    }
    // "0 0" as the header echo is the solver's end of input.
    for (const char* solver : {UNIQUE, UNIQUE_QUIET}) {
        const Outcome r = run(solver, run(UNIQUE_GEN, "0 0\n").out);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 0);
    }
}

// From a pipe, where what is read is gone for the next reader, it reads no
// further than the character that ends the header.
TEST(UniqueGen, InputAfterTheHeaderIsLeftUnread)
{
    for (auto [input, rest] : std::vector<std::pair<std::string, std::string>>{
             {"5 3\nrest\n", "rest\n"}, {"5 3 7 7\n", "7 7\n"}, {"\n5\n3\n\n0 0\n", "\n0 0\n"}, {"5 3", ""}}) {
        SCOPED_TRACE(input);
        const Piped r = runPiped(UNIQUE_GEN, input);
        EXPECT_EQ(r.unread, rest);
        EXPECT_EQ(r.status, 0);
    }
}

} // namespace
