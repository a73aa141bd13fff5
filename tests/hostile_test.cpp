// Hostile input for every program: thousands of mutations of well-formed
// inputs, from fixed seeds. Whatever the bytes, a run ends by itself, with
// status 0 and nothing on standard error or with status 1 and one line there
// naming the program, and writes no more than its input asks for.
#include "run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

// A run may take a few seconds at most, on the CPU or on the clock.
constexpr RunOptions guarded{.cpuSeconds = 5, .wallSeconds = 10};

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> tokens(std::string_view s)
{
    std::vector<std::string_view> result;
    for (size_t i = 0; i < s.size();) {
        if (isSpace(s[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && !isSpace(s[j]))
            ++j;
        result.push_back(s.substr(i, j - i));
        i = j;
    }
    return result;
}

// Numbers at and past every limit the programs know of.
const std::vector<std::string> edgeNumbers = {
    "0", "-0", "+0", "1", "-1", "2", "63", "64", "65", "999", "1000", "1001", "-1000", "1073741823",
    "1073741824", "1073741825", "2147483646", "2147483647", "2147483648", "-2147483647", "-2147483648",
    "-2147483649", "4294967295", "4294967296", "4294967297", "-4294967296", "9223372036854775808",
    "99999999999999999999999", "+0002147483647", "-0002147483648",
    std::string(70, '0') + "7", // longer than any plain number
};

// Bytes that well-formed input lacks, and the separators it has.
const std::string hostileBytes = "\0\r\n \t\v\f+-0159x.\x7f\x80\xc3\xa9\xff"s;

// Mutates well-formed inputs: bytes deleted, inserted and overwritten, the
// input cut short, numbers swapped for edge numbers or given signs, CRLF line
// ends, and pieces of two inputs spliced.
class Mutator {
public:
    Mutator(std::vector<std::string> inputs, uint32_t seed) : bases(std::move(inputs)), rng(seed) {}

    std::string operator()()
    {
        std::string s = any(bases);
        for (int k = pick(1, 3); k > 0; --k)
            mutate(s);
        return s;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    size_t at(const std::string& s) { return static_cast<size_t>(pick(0, static_cast<int>(s.size()))); }

    template <class C> const typename C::value_type& any(const C& c)
    {
        return c[static_cast<size_t>(pick(0, static_cast<int>(c.size()) - 1))];
    }

    // The spans of the numbers in s: an optional sign and digits.
    static std::vector<std::pair<size_t, size_t>> numbers(const std::string& s)
    {
        std::vector<std::pair<size_t, size_t>> spans;
        for (size_t i = 0; i < s.size();) {
            size_t j = i + (s[i] == '+' || s[i] == '-');
            const size_t digits = j;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                ++j;
            if (j > digits) {
                spans.emplace_back(i, j - i);
                i = j;
            } else {
                ++i;
            }
        }
        return spans;
    }

    void mutate(std::string& s)
    {
        const auto spans = numbers(s);
        switch (pick(0, 9)) {
        case 0: { // delete bytes
            const size_t i = at(s);
            s.erase(i, static_cast<size_t>(pick(1, 4)));
            break;
        }
        case 1: // insert a byte
            s.insert(at(s), 1, any(hostileBytes));
            break;
        case 2: // overwrite a byte
            if (!s.empty())
                s[std::min(at(s), s.size() - 1)] = any(hostileBytes);
            break;
        case 3: // cut short
            s.resize(at(s));
            break;
        case 4:
        case 5: // a number at or past a limit
            if (!spans.empty()) {
                const auto [i, n] = any(spans);
                s.replace(i, n, any(edgeNumbers));
            }
            break;
        case 6: // a sign, or two, before a number
            if (!spans.empty())
                s.insert(any(spans).first, any(std::vector<std::string>{"-", "+", "+-", "--", "-+"}));
            break;
        case 7: { // CRLF line ends
            std::string crlf;
            for (char c : s)
                crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            s = crlf;
            break;
        }
        case 8: { // the start of this input, the end of another
            const std::string& other = any(bases);
            s = s.substr(0, at(s)) + other.substr(at(other));
            break;
        }
        case 9: // a piece repeated
            if (!s.empty()) {
                const size_t i = std::min(at(s), s.size() - 1);
                s.insert(i, s.substr(i, static_cast<size_t>(pick(1, 40))));
            }
            break;
        }
    }

    std::vector<std::string> bases;
    std::mt19937 rng;
};

// Status 0 with nothing on standard error, or status 1 with one line there
// that names the program.
testing::AssertionResult endsWell(const std::string& name, const Outcome& r)
{
    if (r.status == 0 && r.err.empty())
        return testing::AssertionSuccess();
    if (r.status == 1 && r.err.rfind(name + ": ", 0) == 0 && std::count(r.err.begin(), r.err.end(), '\n') == 1 &&
        r.err.back() == '\n')
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "status " << r.status << ", standard error: " << r.err;
}

// Printable form of an input for failure messages.
std::string shown(const std::string& input)
{
    std::string s;
    for (const char byte : input.substr(0, 600)) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\n' || (c >= ' ' && c < 0x7f)) {
            s += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789abcdef";
            s += "\\x";
            s += hex[c >> 4];
            s += hex[c & 15];
        }
    }
    return input.size() > 600 ? s + "..." : s;
}

// ---- unique and unique-quiet

const std::vector<std::string> solverInputs = [] {
    std::vector<std::string> inputs = {
        "0 0\n",
        "5 10\n5 7 5 9 7\n1 5\n1 3\n2 4\n3 5\n4 5\n2 5\n3 3\n4 4\n1 9\n5 4\n0 0\n",
        "2 1\n7 7\n1 2\n2 1\n7 8\n1 2\n0 0\n",
        "-4 2\n1 1\n1 1\n3 -2\n1 2 3\n0 0\n",
        "0 3\n1 1\n1 1\n1 1\n0 0\n",
        "3 2\n-2147483648 2147483647 -2147483648\n1 3\n-2147483648 2147483647\n0 0\n",
        "3 3\n-1 2 -1\n1 4\n3 4\n2 1\n0 0\n",
        "+3\t+01\r\n-0 0005 -0\v+1 003\f0 0\r\n",
    };
    // Long enough for several blocks of X.
    std::string values, ranges;
    for (int i = 0; i < 150; ++i)
        values += std::to_string(i * 7919 % 53) + (i % 10 == 9 ? '\n' : ' ');
    for (int i = 0; i < 40; ++i)
        ranges += std::to_string(i * 13 % 150 + 1) + ' ' + std::to_string(i * 29 % 200 + 1) + '\n';
    inputs.push_back("150 40\n" + values + ranges + "0 0\n");
    return inputs;
}();

// The solver's output for `input`: answer lines, each "OK" or a value of the
// input or the filler -1, some after a marker line, and empty lines that end
// cases. A query takes two numbers of the input and a case at least two.
void expectSolverRun(const std::string& input)
{
    const Outcome loud = run(UNIQUE, input, guarded);
    ASSERT_TRUE(endsWell("unique", loud)) << shown(input);
    std::set<int64_t> values = {-1};
    const std::vector<std::string_view> words = tokens(input);
    for (std::string_view w : words)
        if (const std::optional<int64_t> n = integer(w))
            values.insert(*n);
    size_t answers = 0, cases = 0;
    bool marked = false;
    for (std::string_view line : lines(loud.out)) {
        if (line == markerText) {
            ASSERT_FALSE(marked) << shown(input);
            marked = true;
            continue;
        }
        marked = false;
        if (line.empty()) {
            ++cases;
            continue;
        }
        ++answers;
        const std::optional<int64_t> n = line == "OK" ? -1 : plainInteger(line);
        ASSERT_TRUE(n && values.count(*n)) << "answer " << line << " for\n" << shown(input);
    }
    ASSERT_FALSE(marked) << shown(input);
    ASSERT_TRUE(loud.out.empty() || loud.out.back() == '\n') << shown(input);
    ASSERT_LE(answers, words.size() / 2) << shown(input);
    ASSERT_LE(cases, words.size() / 2) << shown(input);

    // unique-quiet: the same run without the marker lines.
    const Outcome quiet = run(UNIQUE_QUIET, input, guarded);
    ASSERT_EQ(quiet.out, withoutMarkers(loud.out)) << shown(input);
    ASSERT_EQ(quiet.status, loud.status) << shown(input);
    if (loud.status == 1) {
        ASSERT_EQ(quiet.err, "unique-quiet" + loud.err.substr(6)) << shown(input);
    }
}

class HostileSolver : public testing::TestWithParam<int> {};

TEST_P(HostileSolver, EveryRunEndsWell)
{
    Mutator mutate(solverInputs, 20261221 + static_cast<uint32_t>(GetParam()));
    for (int i = 0; i < 250; ++i) {
        const std::string input = mutate();
        ASSERT_NO_FATAL_FAILURE(expectSolverRun(input));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileSolver, testing::Range(0, 12));

// ---- unique-gen

const std::vector<std::string> headers = {
    "5 3\n", "0 0\n", "1 1\n", "20 10\r\n", "+5 -3\n", "-2 0\n", "\n\t 7\n\n 4\n", "3 2 7 7\n", "1 20",
};

// The largest output a run may write; a header that asks for more makes the
// run fail with a message about standard output.
constexpr rlim_t genBytes = 1 << 20;

// The generated case: the header echo of two plain decimals, which are the
// input's first two numbers; then as many values and ranges as they announce,
// in range, an empty line and "0 0". A refused header writes nothing.
void expectGeneratorRun(const std::string& input)
{
    RunOptions options = guarded;
    options.fileBytes = genBytes;
    const Outcome r = run(UNIQUE_GEN, input, options);
    ASSERT_TRUE(endsWell("unique-gen", r)) << shown(input);
    if (r.status == 1) {
        if (r.err != "unique-gen: standard output: File too large\n") {
            ASSERT_EQ(r.out, "") << shown(input);
        }
        return;
    }
    const std::vector<std::string_view> words = tokens(input), out = lines(r.out);
    ASSERT_GE(words.size(), 2u) << shown(input);
    const std::optional<int64_t> v = integer(words[0]), q = integer(words[1]);
    ASSERT_TRUE(v && q) << shown(input);
    ASSERT_FALSE(out.empty()) << shown(input);
    ASSERT_EQ(out[0], std::to_string(*v) + ' ' + std::to_string(*q)) << shown(input);
    const size_t values = static_cast<size_t>(std::max<int64_t>(*v, 0)),
                 ranges = static_cast<size_t>(std::max<int64_t>(*q, 0));
    ASSERT_EQ(out.size(), 1 + values + ranges + 2) << shown(input);
    ASSERT_EQ(r.out.back(), '\n');
    for (size_t i = 1; i <= values; ++i) {
        const std::optional<int64_t> n = plainInteger(out[i]);
        ASSERT_TRUE(n && *n >= 0 && *n <= int64_t{1} << 30) << out[i];
    }
    for (size_t i = 1 + values; i <= values + ranges; ++i) {
        const std::vector<std::string_view> ab = tokens(out[i]);
        ASSERT_EQ(ab.size(), 2u) << out[i];
        const std::optional<int64_t> a = plainInteger(ab[0]), b = plainInteger(ab[1]);
        ASSERT_TRUE(a && b && 1 <= *a && *a <= *b && *b <= *v) << out[i];
    }
    ASSERT_EQ(out[out.size() - 2], "");
    ASSERT_EQ(out.back(), "0 0");
}

class HostileGenerator : public testing::TestWithParam<int> {};

TEST_P(HostileGenerator, EveryRunEndsWell)
{
    Mutator mutate(headers, 20261223 + static_cast<uint32_t>(GetParam()));
    for (int i = 0; i < 375; ++i) {
        const std::string input = mutate();
        ASSERT_NO_FATAL_FAILURE(expectGeneratorRun(input));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileGenerator, testing::Range(0, 8));

// ---- grille

const std::vector<std::string> grilleInputs = {
    "0\n",
    "1\n0\nx\n0\n",
    "2\n00\n00\nab\ncd\n0\n",
    "+002\na\nb\nc\nd\n-0001\n00\n",
    "2\n\n\n\n\n1\n\n\n0\n",
    "1 x\n3\n0\n",
    "-3\n2\na\nb\nc\nd\nx\n0 0\n1 1\n  \n\n0\n",
    "3\n0 0\n000\n 0\nabc\ndef\nghi\n8\n00000000\n0\n0\n0\n0\n0\n0\n0\nabcdefgh\n\n\n\n\n\n\nhgfedcba\n0\n",
    "1000\n",
    "1\n" + std::string(1000, '0') + "\n" + std::string(999, 'z') + "\n0\n",
};

// The output of the cases run, each four dumps of its d by d matrix of 0
// bytes with their turn lines. The number of cases is at most one per byte
// of input, each side at most 1000; a run that ends well ends with the case
// of side 0, which writes only the turn lines, as a side below 0 does.
void expectGrilleRun(const std::string& input)
{
    const Outcome r = run(GRILLE, input, guarded);
    ASSERT_TRUE(endsWell("grille", r)) << shown(input);
    const std::string turns[4] = {"0 -> 1\n", "1 -> 0\n", "0 -> 1\n", "1 -> 0\n"};
    size_t at = 0, cases = 0;
    bool closed = false;
    std::string_view out = r.out;
    while (at < out.size()) {
        const size_t d = out.find_first_not_of('\0', at) - at;
        ASSERT_LE(d, 1000u) << shown(input);
        closed = d == 0;
        std::string dump;
        for (size_t i = 0; i < d; ++i)
            dump += std::string(d, '\0') + '\n';
        for (const std::string& turn : turns) {
            ASSERT_TRUE(out.substr(at, dump.size()) == dump) << "case " << cases << " of\n" << shown(input);
            at += dump.size();
            ASSERT_EQ(out.substr(at, turn.size()), turn) << "case " << cases << " of\n" << shown(input);
            at += turn.size();
        }
        ++cases;
    }
    ASSERT_LE(cases, input.size() + 1) << shown(input);
    if (r.status == 0) {
        ASSERT_TRUE(closed) << shown(input);
    }
}

class HostileGrille : public testing::TestWithParam<int> {};

TEST_P(HostileGrille, EveryRunEndsWell)
{
    Mutator mutate(grilleInputs, 20261225 + static_cast<uint32_t>(GetParam()));
    for (int i = 0; i < 250; ++i) {
        const std::string input = mutate();
        ASSERT_NO_FATAL_FAILURE(expectGrilleRun(input));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileGrille, testing::Range(0, 12));

// ---- inputs kept in regressions/<program>/: each NAME.in beside the exact
// standard output NAME.out and standard error NAME.err that it must produce,
// with status 0 when NAME.err is empty and 1 otherwise, and held to the same
// rules as the mutated inputs above. unique's are run by unique-quiet too,
// which must write the same without the marker lines and name itself. With
// FUZZ_INPUTS=DIR in the environment, as fuzz/run sets it, every file of
// DIR/<program>/ is held to those rules alone, each failure naming its file.

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(dir))
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// unique's standard error as unique-quiet writes it.
std::string quietly(const std::string& err)
{
    return err.empty() ? err : "unique-quiet" + err.substr(std::string("unique").size());
}

TEST(Hostile, FuzzFindings)
{
    const char* judged = std::getenv("FUZZ_INPUTS");
    const std::filesystem::path root = judged ? judged : REGRESSIONS;
    size_t count = 0;
    for (const std::string program : {"unique", "unique-quiet", "unique-gen", "grille"}) {
        for (const std::filesystem::path& file : filesIn(root / program)) {
            if (!judged && file.extension() != ".in")
                continue;
            SCOPED_TRACE(file.string());
            ++count;
            const std::string input = detail::slurp(file.string());
            if (program == "unique-gen")
                expectGeneratorRun(input);
            else if (program == "grille")
                expectGrilleRun(input);
            else
                expectSolverRun(input);
            if (judged)
                continue;
            const std::string out = detail::slurp(std::filesystem::path(file).replace_extension(".out").string());
            const std::string err = detail::slurp(std::filesystem::path(file).replace_extension(".err").string());
            const char* path = program == "unique-gen" ? UNIQUE_GEN : program == "grille" ? GRILLE : UNIQUE;
            const Outcome r = run(path, input, guarded);
            EXPECT_TRUE(r.out == out) << r.out.size() << " bytes: " << shown(r.out);
            EXPECT_EQ(r.err, err);
            EXPECT_EQ(r.status, err.empty() ? 0 : 1);
            if (program == "unique") {
                const Outcome quiet = run(UNIQUE_QUIET, input, guarded);
                EXPECT_TRUE(quiet.out == withoutMarkers(out)) << quiet.out.size() << " bytes: " << shown(quiet.out);
                EXPECT_EQ(quiet.err, quietly(err));
                EXPECT_EQ(quiet.status, r.status);
            }
        }
    }
    EXPECT_GT(count, 0u) << "no input in " << root;
}

} // namespace
