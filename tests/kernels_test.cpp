// The solver's kernels and structures, each beside its twins and beside a
// naive version written from its definition: every implementation on the
// same hand-made and random inputs, exhaustively at small sizes.
#include "../bench/crafted.hpp"
#include "../common/decimal.hpp"
#include "../unique/faults.hpp"
#include "../unique/hash.hpp"
#include "../unique/helpers.hpp"
#include "../unique/kernels.hpp"
#include "../unique/layout.hpp"
#include "../unique/memory.hpp"
#include "../unique/prefix.hpp"
#include "../unique/processors.hpp"
#include "../unique/previous.hpp"
#include "../unique/plan.hpp"
#include "allocation.hpp"
#include "run.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using unique::Group;

// ---- Groups: the entries of a group compared with a tag at once.

// Bit k of `empty` for an unused entry k (0), bit k of `match` for a used
// one whose bits under `tags` are t.
Group naiveGroup(const std::vector<int32_t>& g, int32_t t, int32_t tags)
{
    Group r{0, 0};
    for (size_t k = 0; k < g.size(); ++k) {
        if (g[k] == 0)
            r.empty |= 1u << k;
        else if ((g[k] & tags) == t)
            r.match |= 1u << k;
    }
    return r;
}

template <class Groups> class GroupsTest : public testing::Test {};
using GroupKinds = testing::Types<unique::PortableGroups
#if defined(__x86_64__)
                                  ,
                                  unique::SseGroups
#endif
                                  >;
TYPED_TEST_SUITE(GroupsTest, GroupKinds);

// Each entry is unused, used with the tag sought, or used with another tag
// that differs from it in one bit; its slot bits are any from 1 up. For
// every two of those three kinds, every pattern of them over the 16 entries,
// and random patterns of all three, for slot fields of several widths and
// tags at both ends of their range, 0 among them, whose entries look like
// unused ones under the tag mask.
TYPED_TEST(GroupsTest, AgreeWithNaiveOnEveryPattern)
{
    static_assert(unique::group == 16);
    std::mt19937 rng(20261224);
    for (const int32_t idxBits : {1, 7, 13, 30}) {
        const int32_t idxMask = static_cast<int32_t>((uint32_t{1} << idxBits) - 1);
        const int32_t tags = ~idxMask;
        const auto topTag = static_cast<int32_t>((uint32_t{1} << (31 - idxBits)) - 1);
        for (const int32_t tag : {0, 1, topTag}) {
            const int32_t t = tag << idxBits;
            const int32_t other = (tag ^ (tag == topTag ? 1 << (30 - idxBits) : 1)) << idxBits;
            const auto entry = [&](int kind) {
                const int32_t slot = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(idxMask));
                return kind == 0 ? 0 : (kind == 1 ? t : other) | slot;
            };
            const auto agrees = [&](const std::vector<int32_t>& g) {
                const Group want = naiveGroup(g, t, tags);
                const Group got = TypeParam::of(g.data(), t, tags);
                if (got.match == want.match && got.empty == want.empty)
                    return testing::AssertionSuccess();
                return testing::AssertionFailure() << "slot bits " << idxBits << ", tag " << tag << ": match "
                                                   << got.match << " for " << want.match << ", empty " << got.empty
                                                   << " for " << want.empty;
            };
            std::vector<int32_t> g(16);
            for (const auto& [inSet, outside] : {std::pair{0, 1}, {1, 2}, {2, 0}})
                for (uint32_t set = 0; set < 1 << 16; ++set) {
                    for (size_t k = 0; k < 16; ++k)
                        g[k] = entry(set >> k & 1 ? inSet : outside);
                    ASSERT_TRUE(agrees(g));
                }
            for (int round = 0; round < 20000; ++round) {
                for (size_t k = 0; k < 16; ++k)
                    g[k] = entry(static_cast<int>(rng() % 3));
                ASSERT_TRUE(agrees(g));
            }
        }
    }
}

// Whether the processor runs the kernel: one that says so, or any other.
template <class Kernel> bool runsHere()
{
    if constexpr (requires { Kernel::runsHere(); })
        return Kernel::runsHere();
    return true;
}

// ---- Numbers: plain numbers parsed from the bytes at hand.

template <class Numbers> class NumbersTest : public testing::Test {};
using NumberKinds = testing::Types<unique::PlainNumbers
#if defined(__x86_64__)
                                   ,
                                   unique::Avx2Numbers
#endif
                                   >;
TYPED_TEST_SUITE(NumbersTest, NumberKinds);

bool isWhite(char c)
{
    return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
}

// A token's value where it is a number: an optional sign, then digits, in
// the signed 32-bit range. A kernel may leave any of them to the reader.
std::optional<int32_t> valueOf(std::string_view token)
{
    const bool negative = !token.empty() && token[0] == '-';
    token.remove_prefix(!token.empty() && (token[0] == '-' || token[0] == '+'));
    if (token.empty() || token.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int64_t v = 0;
    for (const char c : token)
        if ((v = v * 10 + (c - '0')) > int64_t{INT32_MAX} + 1)
            return std::nullopt;
    v = negative ? -v : v;
    return v <= INT32_MAX ? std::optional<int32_t>(static_cast<int32_t>(v)) : std::nullopt;
}

// Text of tokens: mostly plain numbers of every length, some with leading
// zeros, some negative; now and then one with a plus sign, one too long or
// too large, one at an end of the range or just past it, a word, or a sign
// without a number or with more than one;
// between them runs of one to three white space bytes of every kind.
std::string randomText(std::mt19937& rng, size_t tokens)
{
    std::string text;
    const auto digits = [&](int n) {
        for (int k = 0; k < n; ++k)
            text += static_cast<char>('0' + rng() % 10);
    };
    for (size_t t = 0; t < tokens; ++t) {
        const int white = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 3 : 1));
        for (int k = 0; k < white; ++k)
            text += " \t\n\v\f\r"[rng() % 4 == 0 ? rng() % 6 : 0];
        switch (rng() % 40) {
        case 0:
            text += "-+"[rng() % 2];
            digits(1 + static_cast<int>(rng() % 10));
            break;
        case 6:
            text += std::array{"-", "+", "--1", "+-2", "-+3", "1-2", "-x", "+ ", "-\n"}[rng() % 9];
            break;
        case 7:
        case 8:
            text += '-';
            text += std::to_string(rng() >> (rng() % 32));
            break;
        case 1:
            digits(11 + static_cast<int>(rng() % 60));
            break;
        case 2:
            text += std::to_string(uint64_t{INT32_MAX} + 1 + rng() % 1000000);
            break;
        case 3:
            text += "x1";
            break;
        case 4:
            text += std::string(1 + rng() % (rng() % 2 ? 5 : 70), '0');
            digits(static_cast<int>(rng() % 12));
            break;
        case 5:
            text += std::array{"2147483647", "2147483648", "-2147483648", "-2147483649", "+2147483647", "4294967296",
                               "9999999999", "1000000000", "0", "-0"}[rng() % 10];
            break;
        default:
            text += std::to_string(rng() >> (rng() % 32));
        }
    }
    return text + ' ';
}

// The whole text parsed as the reader does it: by the kernel, from random
// starting points and counts, and where the kernel takes nothing, one token
// by the definition, as the reader's general parse would. Checks that each
// number the kernel gives is the next token's value, that it stops between
// tokens and that its last start is in the white space before its last
// number. Past the text's end lie bytes
// that would parse as numbers, which a kernel must never take.
template <class Numbers> void drain(const std::string& text, std::mt19937& rng)
{
    std::string bytes = text + std::string(64, '7');
    const char* limit = bytes.data() + text.size();
    const char* p = bytes.data();
    std::vector<int32_t> got(300);
    const auto nextToken = [&](const char*& q) {
        while (q < limit && isWhite(*q))
            ++q;
        const char* first = q;
        while (q < limit && !isWhite(*q))
            ++q;
        return std::string_view(first, static_cast<size_t>(q - first));
    };
    while (p < limit) {
        const auto most = static_cast<int32_t>(1 + rng() % got.size());
        const unique::Parsed r = Numbers::parse(p, limit, got.data(), most);
        EXPECT_LE(r.count, most);
        EXPECT_TRUE(r.stop == bytes.data() || isWhite(*r.stop) || isWhite(r.stop[-1])) << "stops within a token";
        const char* q = p;
        for (int32_t k = 0; k < r.count; ++k) {
            const char* before = q;
            const std::string_view token = nextToken(q);
            const std::optional<int32_t> want = valueOf(token);
            if (!want || *want != got[static_cast<size_t>(k)]) {
                ADD_FAILURE() << "number " << k << " is " << got[static_cast<size_t>(k)] << " for \"" << token << "\"";
                return;
            }
            const char* from = r.lastStart;
            if (k + 1 == r.count &&
                (from < before || !std::all_of(before, from, isWhite) || nextToken(from) != token)) {
                ADD_FAILURE() << "the last start is not before the last number";
                return;
            }
        }
        if (r.stop < q || !std::all_of(q, r.stop, isWhite)) {
            ADD_FAILURE() << "stops past a token";
            return;
        }
        p = r.stop;
        if (r.count == 0)
            nextToken(p); // the reader's own parse, past what the kernel does not take
    }
}

// Random texts of every kind of token, drained as the reader drains them;
// and texts of plain numbers alone, signed ones and ones behind leading
// zeros among them, up to 48 bytes long, of which the kernel takes every
// one that ends 128 bytes or more before the end of the bytes at hand.
TYPED_TEST(NumbersTest, AgreeWithTheDefinition)
{
    if (!runsHere<TypeParam>())
        GTEST_SKIP() << "the processor lacks AVX2";
    std::mt19937 rng(20261226);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        drain<TypeParam>(randomText(rng, 1 + rng() % 400), rng);
        if (testing::Test::HasFailure())
            return;
    }
    for (int round = 0; round < 100; ++round) {
        std::string text;
        std::vector<int32_t> want;
        while (text.size() < 2000) {
            want.push_back(static_cast<int32_t>(rng() >> (1 + rng() % 31)));
            const uint32_t sign = rng() % 4; // none, '-', '+', and the least number
            if (sign == 1)
                want.back() = -want.back();
            else if (sign == 3 && rng() % 8 == 0)
                want.back() = INT32_MIN;
            std::string digits = std::to_string(want.back());
            const bool negative = digits[0] == '-';
            digits.erase(0, negative);
            if (rng() % 4 == 0)
                digits.insert(0, std::string(rng() % (48 - negative - (sign == 2) - digits.size() + 1), '0'));
            text += sign == 2 ? "+" : negative ? "-" : "";
            text += digits;
            text += rng() % 2 ? '\n' : ' ';
        }
        std::string bytes = text + std::string(64, '7');
        std::vector<int32_t> got(want.size());
        const unique::Parsed r = TypeParam::parse(bytes.data(), bytes.data() + text.size(), got.data(),
                                                  static_cast<int32_t>(got.size()));
        const auto atLeast = static_cast<int32_t>(std::string_view(text).substr(0, text.size() - 128).find_last_of(" \n"));
        EXPECT_GE(r.stop - bytes.data(), atLeast) << "gives up early";
        got.resize(static_cast<size_t>(r.count));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
    }
}

// ---- Decimals: a number written in plain decimal.

template <class Decimal> class DecimalTest : public testing::Test {};
using DecimalKinds = testing::Types<kit::PlainDecimal, kit::PairDecimal>;
TYPED_TEST_SUITE(DecimalTest, DecimalKinds);

// Every length and sign, the ends of the range, the powers of ten and their
// neighbours, and random numbers of every length: as std::to_string writes
// them, nothing written past the kernel's room.
TYPED_TEST(DecimalTest, AgreesWithToString)
{
    std::vector<int32_t> numbers = {0, INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1};
    for (int64_t ten = 1; ten <= INT32_MAX; ten *= 10)
        for (const int64_t d : {-1, 0, 1})
            if (ten + d <= INT32_MAX) {
                numbers.push_back(static_cast<int32_t>(ten + d));
                numbers.push_back(static_cast<int32_t>(-(ten + d)));
            }
    std::mt19937 rng(20261229);
    for (int k = 0; k < 200000; ++k)
        numbers.push_back(static_cast<int32_t>(rng()) >> (rng() % 32));
    for (const int32_t v : numbers) {
        std::array<char, 64> out;
        out.fill('#');
        const char* end = TypeParam::write(out.data() + 8, v);
        ASSERT_EQ(std::string_view(out.data() + 8, static_cast<size_t>(end - (out.data() + 8))), std::to_string(v));
        ASSERT_LE(static_cast<size_t>(end - (out.data() + 8)), TypeParam::longest);
        ASSERT_TRUE(std::all_of(out.begin(), out.begin() + 8, [](char c) { return c == '#'; })) << v;
        ASSERT_TRUE(std::all_of(out.begin() + 8 + static_cast<ptrdiff_t>(TypeParam::room), out.end(),
                                [](char c) { return c == '#'; }))
            << v;
    }
}

// ---- X: one plus the slot of each slot's previous occurrence.

std::vector<int32_t> naiveX(const std::vector<int32_t>& raw)
{
    std::map<int32_t, int32_t> latest; // value: one plus its latest slot
    std::vector<int32_t> X;
    for (size_t i = 0; i < raw.size(); ++i) {
        int32_t& at = latest[raw[i]];
        X.push_back(at);
        at = static_cast<int32_t>(i) + 1;
    }
    return X;
}

// The slots of the values `raw`, as the reader stores them, each X -7 until
// it is linked; and the X of slots once linked.
std::vector<unique::Slot> withValues(const std::vector<int32_t>& raw)
{
    std::vector<unique::Slot> slots;
    for (const int32_t v : raw)
        slots.push_back({-7, v});
    return slots;
}

std::vector<int32_t> linksOf(const std::vector<unique::Slot>& slots)
{
    std::vector<int32_t> X;
    for (const unique::Slot& s : slots)
        X.push_back(s.x);
    return X;
}

// The two layouts of the slots side by side: f(view) for a view of each in
// turn, given as a type.
template <class F> void inEachLayout(F&& f)
{
    f(std::type_identity<unique::Interleaved>{});
    f(std::type_identity<unique::Apart>{});
}

// The slots of `raw` in the room of 8 bytes a slot as `View` lays it out,
// each X -7 until it is linked; and the X once linked.
template <class View> struct LaidOut {
    explicit LaidOut(const std::vector<int32_t>& raw) : room(raw.size())
    {
        for (size_t i = 0; i < raw.size(); ++i)
            view().put(i, -7, raw[i]);
    }
    View view() { return View(room); }
    std::vector<int32_t> links()
    {
        std::vector<int32_t> X;
        for (size_t i = 0; i < room.size(); ++i)
            X.push_back(view().x(i));
        return X;
    }

    std::vector<unique::Slot> room;
};

// The run's helpers as the tests take them: none, every one a run may have,
// and every one a run may have of which the system grants some or none;
// and every one, their threads kept from team to team.
unique::Helpers noHelpers(0);
unique::Helpers allHelpers(unique::mostHelpers);
unique::Helpers someGranted(unique::mostHelpers, 2);
unique::Helpers noneGranted(unique::mostHelpers, 0);
unique::Helpers keptHelpers(unique::mostHelpers, unique::mostHelpers, true);

// The helpers of `helpers` that fault in the pages of a stage's arrays, as a
// case's plan names them.
unique::FaultPlan faultsOf(const unique::Helpers& helpers)
{
    return {helpers.count(), unique::faultAheadFrom};
}

// X from each way of building it, with a fresh table of zeros, in slots of
// either layout; whether the table held within its budget.
struct Linker {
    template <class Link>
    Linker(const char* n, Link link)
        : name(n), interleaved([link](unique::Interleaved s, std::span<int32_t> last,
                                      const unique::Tabulation& hash) { return link(s, last, hash); }),
          apart([link](unique::Apart s, std::span<int32_t> last, const unique::Tabulation& hash) {
              return link(s, last, hash);
          })
    {
    }

    const char* name;
    std::function<bool(unique::Interleaved, std::span<int32_t>, const unique::Tabulation&)> interleaved;
    std::function<bool(unique::Apart, std::span<int32_t>, const unique::Tabulation&)> apart;

    bool link(unique::Interleaved s, std::span<int32_t> last, const unique::Tabulation& hash) const
    {
        return interleaved(s, last, hash);
    }
    bool link(unique::Apart s, std::span<int32_t> last, const unique::Tabulation& hash) const
    {
        return apart(s, last, hash);
    }
};

// X in parts chosen by `bits` bits of the hash, linked by the caller alone
// or with the helpers of `helpers`, which also fault in the steps' pages.
template <int32_t bits, unique::Helpers& helpers = noHelpers>
const auto partsOf = [](auto slots, std::span<int32_t>, const unique::Tabulation& hash) {
    return unique::tryParts(slots, hash, bits, helpers, helpers.count(), faultsOf(helpers));
};

// X in blocks, one for the caller and one for each helper of `helpers`.
template <unique::Helpers& helpers = noHelpers>
const auto blocksOf = [](auto slots, std::span<int32_t>, const unique::Tabulation& hash) {
    return unique::tryBlocks(slots, hash, helpers, helpers.count());
};

const auto probing = [](auto slots, std::span<int32_t> last, const unique::Tabulation& hash) {
    return unique::tryProbing(slots, last, hash);
};
template <class Kernel>
const auto groupsOf = [](auto slots, std::span<int32_t> last, const unique::Tabulation& hash) {
    return unique::tryGroups<Kernel>(slots, last, hash);
};

const std::vector<Linker> linkers = {
    {"probing", probing},
    {"portable groups", groupsOf<unique::PortableGroups>},
#if defined(__x86_64__)
    {"SSE2 groups", groupsOf<unique::SseGroups>},
#endif
    {"sort",
     [](auto slots, std::span<int32_t> last, const unique::Tabulation&) {
         unique::linkBySort(slots, noHelpers, {}, last);
         return true;
     }},
    {"sort in room of its own, with helpers",
     [](auto slots, std::span<int32_t>, const unique::Tabulation&) {
         unique::linkBySort(slots, allHelpers, faultsOf(allHelpers));
         return true;
     }},
    {"one block", blocksOf<>},
    {"blocks, linked with helpers", blocksOf<allHelpers>},
    {"blocks, two helpers granted", blocksOf<someGranted>},
    {"blocks, no helper granted", blocksOf<noneGranted>},
    {"one part", partsOf<0>},
    {"parts of 3 bits", partsOf<3>},
    {"parts of the most bits", partsOf<unique::mostPartBits>},
    {"parts of 3 bits, linked with helpers", partsOf<3, allHelpers>},
    {"parts of the most bits, linked with helpers", partsOf<unique::mostPartBits, allHelpers>},
    {"parts of the most bits, two helpers granted", partsOf<unique::mostPartBits, someGranted>},
    {"parts of the most bits, no helper granted", partsOf<unique::mostPartBits, noneGranted>},
};

// X of `raw` from the linker `l`, in slots laid out as View.
template <class View = unique::Interleaved>
std::vector<int32_t> linked(const Linker& l, const std::vector<int32_t>& raw, const unique::Tabulation& hash,
                            bool& held)
{
    LaidOut<View> slots(raw);
    std::vector<int32_t> last(unique::tableEntries(raw.size()), 0);
    held = l.link(slots.view(), last, hash);
    return slots.links();
}

// Random values of every count up to 300, and larger ones, from alphabets of
// one value to many more than the slots, extremes among them: every way, in
// slots of each layout.
TEST(Linking, EveryWayAgreesWithNaive)
{
    std::mt19937 rng(20261226);
    std::vector<size_t> counts;
    for (size_t n = 1; n <= 300; ++n)
        counts.push_back(n);
    for (const size_t n : {1000u, 4095u, 4096u, 20000u})
        counts.push_back(n);
    for (const size_t n : counts) {
        const auto alphabet = static_cast<uint32_t>(std::max<size_t>(1, n % 4 == 0 ? n / 8 : 3 * n));
        std::vector<int32_t> raw(n);
        for (int32_t& v : raw) {
            v = static_cast<int32_t>(rng() % alphabet) - 1;
            if (rng() % 50 == 0)
                v = rng() % 2 ? INT32_MIN : INT32_MAX;
        }
        const unique::Tabulation hash(rng());
        const std::vector<int32_t> want = naiveX(raw);
        for (const Linker& l : linkers)
            inEachLayout([&](auto layout) {
                using View = typename decltype(layout)::type;
                const std::string where = std::string(l.name) + ", " + std::to_string(n) + " values" +
                                          (std::is_same_v<View, unique::Apart> ? ", apart" : "");
                bool held = false;
                ASSERT_EQ(linked<View>(l, raw, hash, held), want) << where;
                EXPECT_TRUE(held) << where;
            });
    }
}

// Parts whose slots lie more than a step apart: with the most parts, a
// part's slots stand some 2^14 apart, and one of its steps in 50 is a step
// of 0. Values from alphabets of a few to many, so that a part holds some
// slots of one value and some of many; and slots of one value at both ends
// alone.
TEST(Linking, PartsOfSlotsFarApart)
{
    std::mt19937 rng(20261225);
    const size_t n = 300000;
    for (const uint32_t alphabet : {4u, 1000u, 30000u, 1u << 30}) {
        std::vector<int32_t> raw(n);
        for (int32_t& v : raw)
            v = static_cast<int32_t>(rng() % alphabet);
        raw.front() = raw.back() = -5;
        const unique::Tabulation hash(rng());
        for (unique::Helpers* helpers : {&noHelpers, &allHelpers}) {
            std::vector<unique::Slot> slots = withValues(raw);
            EXPECT_TRUE(unique::tryParts(unique::Interleaved(slots), hash, unique::mostPartBits, *helpers,
                                         helpers->count(), faultsOf(*helpers)));
            EXPECT_EQ(linksOf(slots), naiveX(raw)) << "alphabet of " << alphabet << ", " << helpers->count() << " helpers";
        }
    }
    // A value alone in its part, but for the one other value of the case,
    // at steps of stepMost, stepMost + 1 and twice stepMost from its first
    // slot, which is one step of stepMost from the start.
    const unique::Tabulation hash(KNOWN_SEED);
    const auto partOf = [&](int32_t v) { return hash(v) >> (32 - unique::mostPartBits); };
    int32_t alone = 8;
    while (partOf(alone) == partOf(7))
        ++alone;
    const int32_t step = unique::stepMost;
    std::vector<int32_t> raw(6 * static_cast<size_t>(step), 7);
    for (const int32_t slot : {step - 1, 2 * step - 1, 3 * step, 5 * step})
        raw[static_cast<size_t>(slot)] = alone;
    for (unique::Helpers* helpers : {&noHelpers, &allHelpers}) {
        std::vector<unique::Slot> slots = withValues(raw);
        EXPECT_TRUE(unique::tryParts(unique::Interleaved(slots), hash, unique::mostPartBits, *helpers, helpers->count(),
                                     faultsOf(*helpers)));
        EXPECT_EQ(linksOf(slots), naiveX(raw)) << "steps of stepMost, " << helpers->count() << " helpers";
    }
}

// A part of more distinct values than its largest table takes gives up,
// however large its budget of probes, and X comes from the sort.
TEST(Linking, PartFullerThanItsTableGivesUp)
{
    const size_t n = size_t{1} << unique::mostTableBits;
    std::vector<int32_t> raw(n);
    for (size_t i = 0; i < n; ++i)
        raw[i] = static_cast<int32_t>(i * 2654435761u % (1u << 30));
    const unique::Tabulation hash(KNOWN_SEED);
    std::vector<unique::Slot> slots = withValues(raw);
    EXPECT_FALSE(
        unique::tryParts(unique::Interleaved(slots), hash, 0, noHelpers, 0, {}, unique::ProbeBudget(int64_t{1} << 40)));
    unique::Hashing hashing{unique::Seeds(KNOWN_SEED)};
    unique::linkInParts(unique::Interleaved(slots), hashing, 0, 0, noHelpers, {});
    EXPECT_EQ(linksOf(slots), naiveX(raw));
}

// A block of more distinct values than its table takes gives up, and X
// comes from one table instead; the same values in more blocks, each within
// its table, are linked in blocks, the first slot of each value in a block
// to the latest of the blocks before that hold it, the nearest first or
// farther back.
TEST(Linking, BlockFullerThanItsTableGivesUp)
{
    const size_t n = 40000;
    std::vector<int32_t> raw(n);
    for (size_t i = 0; i < n; ++i) // 20000 distinct values, each twice, 20000 slots apart
        raw[i] = static_cast<int32_t>(i % 20000 * 2654435761u % (1u << 30));
    const unique::Tabulation hash(KNOWN_SEED);
    for (unique::Helpers* helpers : {&noHelpers, &someGranted}) {
        std::vector<unique::Slot> slots = withValues(raw);
        EXPECT_FALSE(unique::tryBlocks(unique::Interleaved(slots), hash, *helpers, helpers->count(),
                                       unique::ProbeBudget(int64_t{1} << 40)))
            << helpers->count() << " helpers";
        unique::Hashing hashing{unique::Seeds(KNOWN_SEED)};
        unique::linkInBlocks(unique::Interleaved(slots), hashing, helpers->count(), *helpers, faultsOf(*helpers));
        EXPECT_EQ(linksOf(slots), naiveX(raw)) << helpers->count() << " helpers";
    }
    std::vector<unique::Slot> slots = withValues(raw);
    EXPECT_TRUE(unique::tryBlocks(unique::Interleaved(slots), hash, allHelpers, allHelpers.count()));
    EXPECT_EQ(linksOf(slots), naiveX(raw)) << "in " << allHelpers.count() + 1 << " blocks";
    // Values of the first block alone met again in the last, and a value of
    // every block.
    std::vector<int32_t> far(n);
    for (size_t i = 0; i < n; ++i)
        far[i] = i < n / 10 || i >= n - n / 10 ? static_cast<int32_t>(i % 100) : i % 7 == 0 ? -1 : static_cast<int32_t>(i);
    slots = withValues(far);
    EXPECT_TRUE(unique::tryBlocks(unique::Interleaved(slots), hash, allHelpers, allHelpers.count()));
    EXPECT_EQ(linksOf(slots), naiveX(far)) << "values far apart, in " << allHelpers.count() + 1 << " blocks";
}

// The parts are taken for many values evenly spread over them, wherever in
// the case they lie, a value that fills much of it counting once; not for
// few values, or values crafted against the hash. Where a value fills much
// of the case, X built in parts is the naive one.
TEST(Linking, PartsTakenWhereTheyPay)
{
    std::mt19937_64 rng(20261221);
    const size_t n = 1 << 20;
    const int32_t bits = unique::partBits(n);
    const unique::Tabulation hash(KNOWN_SEED);
    // Values below alphabet, the slots that `one` picks holding the value 5.
    const auto drawn = [&](uint32_t alphabet, const std::function<bool(size_t)>& one) {
        std::vector<int32_t> raw(n);
        for (size_t i = 0; i < n; ++i)
            raw[i] = one(i) ? 5 : static_cast<int32_t>(rng() % alphabet);
        return raw;
    };
    const auto none = [](size_t) { return false; };
    struct Row {
        const char* kind;
        std::vector<int32_t> raw;
        bool pays;
    };
    const Row rows[] = {
        {"1000 values", drawn(1000, none), false},
        {"4000 values", drawn(4000, none), false},
        {"40000 values", drawn(40000, none), true},
        {"2^30 values", drawn(1u << 30, none), true},
        {"half of one value", drawn(1u << 30, [](size_t i) { return i % 2 != 0; }), true},
        {"one value in ten slots", drawn(1u << 30, [](size_t i) { return i % 10 == 1; }), true},
        {"the first 2^16 slots one value", drawn(1u << 30, [](size_t i) { return i < (1u << 16); }), true},
        {"the first 2^16 slots random, the rest one value", drawn(1u << 30, [](size_t i) { return i >= (1u << 16); }),
         false},
        {"collide", crafted(rng, n, 10, n, KNOWN_SEED), false},
    };
    for (const Row& row : rows) {
        std::vector<unique::Slot> slots = withValues(row.raw);
        EXPECT_EQ(unique::partsPay(unique::Interleaved(slots), hash, bits), row.pays) << row.kind;
        if (row.pays && row.raw[1] == 5) {
            EXPECT_TRUE(unique::tryParts(unique::Interleaved(slots), hash, bits, noHelpers, 0, {})) << row.kind;
            EXPECT_EQ(linksOf(slots), naiveX(row.raw)) << row.kind;
        }
    }
}

// A value v whose entry stands after that of another value u with the same
// tag in the same group: each later v is found only past u's entry, which
// the group probe must not take for a miss. u and v come first, then
// distinct values, then both again.
TEST(Linking, ValueBehindAnotherWithTheSameTag)
{
    const unique::Tabulation hash(KNOWN_SEED);
    for (const size_t stored : {64u, 300u, 4096u}) {
        const auto [first, second] = sameGroupAndTag(KNOWN_SEED, stored);
        const int32_t u = first, v = second;
        ASSERT_NE(u, v);
        std::vector<int32_t> raw = {u, v, v, u, v};
        for (int32_t k = 0; raw.size() < stored - 3; ++k)
            raw.push_back((1 << 21) + k);
        raw.insert(raw.end(), {v, u, v});
        const std::vector<int32_t> want = naiveX(raw);
        for (const Linker& l : linkers) {
            bool held = false;
            EXPECT_EQ(linked(l, raw, hash, held), want) << l.name << ", " << stored << " slots";
        }
        // Both entries stand in one group, with one tag.
        const unique::EntryBits bits(static_cast<int32_t>(stored));
        std::vector<unique::Slot> slots = withValues(raw);
        std::vector<int32_t> last(unique::tableEntries(stored), 0);
        ASSERT_TRUE(unique::tryGroups<unique::PortableGroups>(unique::Interleaved(slots), last, hash));
        const size_t home = (uint64_t{hash(u)} * (last.size() / unique::group) >> 32) * unique::group;
        EXPECT_EQ(std::count_if(last.begin() + static_cast<ptrdiff_t>(home),
                                last.begin() + static_cast<ptrdiff_t>(home) + unique::group,
                                [&](int32_t e) { return e != 0 && (e & ~bits.idxMask) == bits.tag(hash(u)); }),
                  2);
    }
}

// Values crafted against the tables of the known seed, as the benchmark and
// the solver's tests make them, defeat every table the build tries, and
// random values of the same counts do not; either way each driver gives the
// naive X, for the crafted values from the sort, as the tables that gave up
// left X half written.
TEST(Linking, CraftedValuesFallBackToTheSort)
{
    struct Row {
        const char* kind;
        int64_t n;
        bool inCache;
    };
    for (const Row row : {Row{"collide", 4096, true}, Row{"collide", 262144, false}, Row{"climb", 262144, false}}) {
        SCOPED_TRACE(std::string(row.kind) + " " + std::to_string(row.n));
        std::mt19937_64 rng(20261221); // make-input's
        const CraftedKind k = std::string(row.kind) == "collide" ? collide(row.n) : climb(row.n);
        const std::vector<int32_t> craftedValues = crafted(rng, row.n, k.bits, k.perPrefix, KNOWN_SEED);
        std::vector<int32_t> randomValues(craftedValues.size());
        for (int32_t& x : randomValues)
            x = static_cast<int32_t>(rng() % (1u << 30));
        const unique::Tabulation hash(KNOWN_SEED);
        for (const bool crafting : {true, false}) {
            SCOPED_TRACE(crafting ? "crafted" : "random");
            const std::vector<int32_t>& raw = crafting ? craftedValues : randomValues;
            const std::vector<int32_t> want = naiveX(raw);
            std::vector<unique::Slot> slots = withValues(raw);
            std::vector<int32_t> last(unique::tableEntries(raw.size()), 0);
            EXPECT_EQ(row.inCache ? unique::tryGroups<unique::PortableGroups>(unique::Interleaved(slots), last, hash)
                                  : unique::tryProbing(unique::Interleaved(slots), last, hash),
                      !crafting)
                << "one table";
            const auto each = [&](const char* way, const auto& link) {
                slots = withValues(raw);
                unique::Hashing hashing{unique::Seeds(KNOWN_SEED)};
                link(hashing);
                EXPECT_EQ(linksOf(slots), want) << way;
            };
            each("portable groups", [&](unique::Hashing& h) {
                unique::linkByGroups<unique::PortableGroups>(unique::Interleaved(slots), last, h, noHelpers, {});
            });
#if defined(__x86_64__)
            each("SSE2 groups", [&](unique::Hashing& h) {
                unique::linkByGroups<unique::SseGroups>(unique::Interleaved(slots), last, h, noHelpers, {});
            });
#endif
            if (row.inCache)
                continue;
            each("tables", [&](unique::Hashing& h) {
                unique::linkByTables(unique::Interleaved(slots), h, allHelpers, faultsOf(allHelpers));
            });
            each("parts", [&](unique::Hashing& h) {
                unique::linkInParts(unique::Interleaved(slots), h, unique::partBits(raw.size()), allHelpers.count(),
                                    allHelpers, faultsOf(allHelpers));
            });
        }
    }
}

// A build that gives up is tried again with a fresh hash, tableTries builds
// in all before the sort; with the one known seed, which would give the same
// hash, the sort comes after the first. X is right either way.
TEST(Linking, BuildsTriedOnlyWithFreshHashes)
{
    std::mt19937 rng(20261226);
    std::vector<int32_t> raw(5000);
    for (int32_t& v : raw)
        v = static_cast<int32_t>(rng() % 3000);
    for (const bool known : {false, true}) {
        unique::Hashing hashing{known ? unique::Seeds(KNOWN_SEED) : unique::Seeds()};
        std::vector<uint32_t> seen;
        const auto givesUp = [&](const unique::Tabulation& hash) {
            seen.push_back(hash(12345));
            return false;
        };
        std::vector<unique::Slot> slots = withValues(raw);
        unique::withRetries(unique::Interleaved(slots), hashing, givesUp, noHelpers, {});
        EXPECT_EQ(linksOf(slots), naiveX(raw)) << known;
        EXPECT_EQ(seen.size(), known ? size_t{1} : static_cast<size_t>(unique::tableTries)) << known;
        EXPECT_EQ(std::set<uint32_t>(seen.begin(), seen.end()).size(), seen.size()) << "hashes drawn afresh";
    }
}

// A table that crafted values defeat gives up early: its budget grows with
// the slots linked, so that values that pile up in one place run it out
// within some hundred slots, where a budget for the whole case would last
// some 2000, and leave the rest as they were.
TEST(Linking, CraftedValuesGiveUpEarly)
{
    const int64_t n = 262144;
    std::mt19937_64 rng(20261221);
    const CraftedKind k = collide(n);
    const std::vector<int32_t> raw = crafted(rng, n, k.bits, k.perPrefix, KNOWN_SEED);
    const unique::Tabulation hash(KNOWN_SEED);
    for (const Linker& l : {Linker{"probing", probing}, Linker{"portable groups", groupsOf<unique::PortableGroups>}}) {
        LaidOut<unique::Interleaved> slots(raw);
        std::vector<int32_t> last(unique::tableEntries(raw.size()), 0);
        EXPECT_FALSE(l.link(slots.view(), last, hash)) << l.name;
        const std::vector<int32_t> X = slots.links();
        EXPECT_TRUE(std::all_of(X.begin() + 500, X.end(), [](int32_t x) { return x == -7; })) << l.name;
    }
}

// Values crafted against the tables of the parts of the known seed, that
// stay in their parts' tables but crowd into a sixty-fourth of one: the
// probes, not the room, defeat every build in parts, and X comes from the
// sort. Collide's values, which share the top 10 bits of their hashes, all
// fall in one part, and among random ones make it no larger than its table
// takes.
TEST(Linking, ValuesCraftedAgainstAPartFallBackToTheSort)
{
    const size_t n = 1 << 18;
    const int32_t bits = unique::partBits(n);
    ASSERT_LE(bits, 10);
    std::mt19937_64 rng(20261221);
    std::vector<int32_t> raw = crafted(rng, 8000, 10, 8000, KNOWN_SEED);
    const unique::Tabulation hash(KNOWN_SEED);
    const uint32_t part = hash(raw.front()) >> (32 - bits);
    while (raw.size() < n) {
        const auto v = static_cast<int32_t>(rng() % (1u << 30));
        if (hash(v) >> (32 - bits) != part)
            raw.push_back(v);
    }
    std::vector<unique::Slot> slots = withValues(raw);
    for (unique::Helpers* helpers : {&noHelpers, &allHelpers}) {
        const int32_t k = helpers->count();
        EXPECT_FALSE(unique::tryParts(unique::Interleaved(slots), hash, bits, *helpers, k, faultsOf(*helpers))) << k;
        EXPECT_TRUE(unique::tryParts(unique::Interleaved(slots), hash, bits, *helpers, k, faultsOf(*helpers),
                                     unique::ProbeBudget(int64_t{1} << 40)))
            << "the room held, " << k;
        EXPECT_EQ(linksOf(slots), naiveX(raw)) << k;
    }
    unique::Hashing hashing{unique::Seeds(KNOWN_SEED)};
    slots = withValues(raw);
    unique::linkInParts(unique::Interleaved(slots), hashing, bits, allHelpers.count(), allHelpers,
                        faultsOf(allHelpers));
    EXPECT_EQ(linksOf(slots), naiveX(raw)) << "by the sort";
}

// ---- Answers of ranges of slots.

// The maximum of X over slots a..b, each slot i past the stored ones counting
// as X = i; for a reversed range (b < a, b below 0 counting as 0), the
// larger of X on either side of the point where halving the slots from
// [0, 2^30) first parts a from b, or X at slot 0 when they never part.
int32_t naiveMax(const std::vector<int32_t>& X, int32_t a, int32_t b)
{
    const auto x = [&](int32_t i) { return i < static_cast<int32_t>(X.size()) ? X[static_cast<size_t>(i)] : i; };
    if (a <= b) {
        int32_t m = 0;
        for (int32_t i = a; i <= b; ++i)
            m = std::max(m, x(i));
        return m;
    }
    b = std::max(b, 0);
    int32_t lo = 0, hi = 1 << 30;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (a < mid && b < mid)
            hi = mid;
        else if (a >= mid && b >= mid)
            lo = mid;
        else
            return std::max(x(mid - 1), x(mid));
    }
    return x(lo);
}

// The answer of the range a..b of slots from the definition: where the
// maximum m of X over it exceeds a, the value at slot m - 1, the filler past
// the stored values; 0 where m is 0, and -1 otherwise.
unique::Answer naiveAnswer(const std::vector<int32_t>& raw, const std::vector<int32_t>& X, int32_t a, int32_t b)
{
    const int32_t m = naiveMax(X, a, b);
    if (a < m)
        return {m, m <= static_cast<int32_t>(raw.size()) ? raw[static_cast<size_t>(m - 1)] : unique::filler};
    return {m == 0 ? 0 : -1, 0};
}

bool same(const unique::Answer& got, const unique::Answer& want)
{
    return got.verdict == want.verdict && (!want.repeats() || got.value == want.value);
}

// A case's answers over its values and their X, copied into slots laid out
// as View, as the pass turns them into the tops and the repeats' values: by
// the caller alone, or in blocks with the helpers of `helpers`, whatever the
// case's size.
template <class View>
class Answers {
public:
    Answers(const std::vector<int32_t>& values, const std::vector<int32_t>& X, unique::Helpers* helpers = nullptr)
        : slots(slotsOf(values, X)),
          answers(helpers ? unique::PrefixAnswers(View(slots), marks, *helpers, helpers->count())
                          : unique::PrefixAnswers(View(slots), marks, noHelpers, 0))
    {
    }

    const unique::PrefixAnswers<View>& get() const { return answers; }

private:
    static std::vector<unique::Slot> slotsOf(const std::vector<int32_t>& values, const std::vector<int32_t>& X)
    {
        std::vector<unique::Slot> s(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            View(s).put(i, X[i], values[i]);
        return s;
    }

    std::vector<unique::Slot> slots;
    unique::RepeatMarks marks;
    unique::PrefixAnswers<View> answers;
};

// Values below alphabet, each drawn at random, and so X.
std::vector<int32_t> randomValues(std::mt19937& rng, size_t n, uint32_t alphabet)
{
    std::vector<int32_t> raw(n);
    for (int32_t& v : raw)
        v = static_cast<int32_t>(rng() % alphabet) - static_cast<int32_t>(alphabet / 2);
    return raw;
}

// Every range a..b of slots, reversed ones and those past the stored slots
// included, as answering gives them (a from 0, b from -1, both below the
// padded length), over cases of every count up to 100, of few values and of
// many, the last stored slot the filler where the count is short of a power
// of two, as the solver stores them; the pass made by the caller alone and
// in blocks with the helpers, over slots of each layout.
TEST(Answers, EveryRangeOfSmallCases)
{
    std::mt19937 rng(20261227);
    for (size_t n = 1; n <= 100; ++n)
        for (const uint32_t alphabet : {2u, 1u + static_cast<uint32_t>(rng() % (2 * n))}) {
            std::vector<int32_t> raw = randomValues(rng, n, alphabet);
            const auto M = static_cast<int32_t>(std::bit_ceil(n));
            if (n < static_cast<size_t>(M))
                raw.push_back(unique::filler);
            const std::vector<int32_t> X = naiveX(raw);
            for (unique::Helpers* helpers : {static_cast<unique::Helpers*>(nullptr), &allHelpers})
                inEachLayout([&](auto layout) {
                    using View = typename decltype(layout)::type;
                    const Answers<View> s(raw, X, helpers);
                    for (int32_t a = 0; a < M; ++a)
                        for (int32_t b = -1; b < M; ++b)
                            ASSERT_TRUE(same(s.get().of({a, b}), naiveAnswer(raw, X, a, b)))
                                << a << ".." << b << " of " << raw.size() << (helpers ? " with helpers" : "")
                                << (std::is_same_v<View, unique::Apart> ? ", apart" : "");
                });
        }
}

// Random ranges of widths spread from 1 to the case, reversed ones and ones
// past the stored slots among them, over a case of 2^16 + 1 values drawn
// from 2^15 and one of 2^21 + 5 values; the pass made by the caller alone
// and in blocks with the helpers, all of them granted or two, over slots of
// each layout.
TEST(Answers, RandomRangesOfLargerCases)
{
    std::mt19937 rng(20261228);
    for (const size_t n : {size_t{1} << 16 | 1, (size_t{1} << 21) + 5}) {
        std::vector<int32_t> raw = randomValues(rng, n, static_cast<uint32_t>(n < 100000 ? 1 << 15 : n));
        raw.push_back(unique::filler);
        const std::vector<int32_t> X = naiveX(raw);
        const auto N = static_cast<int32_t>(raw.size());
        const auto M = static_cast<int32_t>(std::bit_ceil(n));
        for (unique::Helpers* helpers : {static_cast<unique::Helpers*>(nullptr), &allHelpers, &someGranted})
            inEachLayout([&](auto layout) {
                using View = typename decltype(layout)::type;
                SCOPED_TRACE(helpers ? std::to_string(helpers->count()) + " helpers" : "alone");
                SCOPED_TRACE((std::is_same_v<View, unique::Apart> ? "apart" : "interleaved"));
                const Answers<View> s(raw, X, helpers);
                for (int round = 0; round < 300; ++round) {
                    const auto width =
                        static_cast<int32_t>(std::exp2(std::uniform_real_distribution<double>(0, std::log2(N))(rng)));
                    int32_t a = static_cast<int32_t>(rng() % static_cast<uint32_t>(N - width + 1));
                    int32_t b = a + width - 1;
                    if (round % 10 == 2)
                        std::swap(a, b); // reversed, or a single slot
                    else if (round % 10 == 5)
                        b = N + static_cast<int32_t>(rng() % static_cast<uint32_t>(M - N + 1)) - 1;
                    ASSERT_TRUE(same(s.get().of({a, b}), naiveAnswer(raw, X, a, b))) << a << ".." << b << " of " << n;
                }
            });
    }
}

// ---- Pages faulted in ahead of their writer, by helpers or by the writer
// alone (no helpers, or none granted), side by side.

struct HelperKind {
    const char* name;
    unique::Helpers* helpers;
};
const HelperKind helperKinds[] = {
    {"no helpers", &noHelpers},
    {"every helper", &allHelpers},
    {"two helpers granted", &someGranted},
    {"no helper granted", &noneGranted},
    {"every helper, kept from team to team", &keptHelpers},
};

// Two arrays written in order while the helpers fault their pages in, the
// second a little longer than the first: every value written stays, and the
// pages past the writer's window are left alone. A large array whose window
// is whole, written as the helpers go, keeps its values too.
TEST(FaultAhead, KeepsWhatTheWriterWrites)
{
    const size_t n = unique::faultAheadFrom / sizeof(int32_t) + 12345;
    for (const auto& [kind, helpers] : helperKinds) {
        SCOPED_TRACE(kind);
        const unique::Room<int32_t> first(n), second(n + 100);
        {
            unique::FaultAhead ahead(*helpers, helpers->count(),
                                     {unique::regionOf(first.get(), n), unique::regionOf(second.get(), n + 100)},
                                     size_t{1} << 22);
            for (size_t i = 0; i < n; ++i) {
                first.get()[i] = static_cast<int32_t>(i * 7 + 1);
                second.get()[i] = static_cast<int32_t>(i ^ 0x5555);
                if (i % 1000 == 999)
                    ahead.reached((i + 1) * sizeof(int32_t));
            }
        }
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(first.get()[i], static_cast<int32_t>(i * 7 + 1)) << i;
            ASSERT_EQ(second.get()[i], static_cast<int32_t>(i ^ 0x5555)) << i;
        }
        const unique::Room<uint16_t> steps(2 * n);
        {
            const unique::FaultAhead ahead(*helpers, helpers->count(), {steps.region()});
            for (size_t i = 0; i < 2 * n; ++i)
                steps.get()[i] = static_cast<uint16_t>(i * 3);
        }
        for (size_t i = 0; i < 2 * n; ++i)
            ASSERT_EQ(steps.get()[i], static_cast<uint16_t>(i * 3)) << i;
    }
}

// The pages of [from, to) of p that are resident.
size_t residentPages(const char* p, size_t from, size_t to)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((to - from) / page);
    EXPECT_EQ(mincore(const_cast<char*>(p + from), to - from, in.data()), 0);
    return static_cast<size_t>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

// What a header that claims more values than come makes resident: nothing
// past the window beyond the values written, however long the helpers wait.
TEST(FaultAhead, FaultsNothingPastTheWindow)
{
    const size_t bytes = 4 * unique::faultAheadFrom, window = unique::faultAheadFrom / 2, written = 3 << 20;
    for (const auto& [kind, helpers] : helperKinds) {
        SCOPED_TRACE(kind);
        const unique::Room<char> room(bytes);
        {
            unique::FaultAhead ahead(*helpers, helpers->count(), {room.region()}, window);
            std::fill_n(room.get(), written, 'v');
            ahead.reached(written);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(residentPages(room.get(), written + window + unique::FaultAhead::piece, bytes), 0u);
        }
        EXPECT_EQ(residentPages(room.get(), written + window + unique::FaultAhead::piece, bytes), 0u);
    }
}

// The pages of a large array given back as a case ends: where a helper is
// granted, every whole piece of 2 MiB is given back, no longer resident and
// read as zeros, and the bytes past the last whole piece stay; without one
// nothing is given back, which the array's unmapping then does.
TEST(FaultAhead, PagesGivenBackByHelpers)
{
    const size_t piece = unique::FaultAhead::piece, bytes = 3 * piece + 5000;
    for (const auto& [kind, helpers] : helperKinds) {
        SCOPED_TRACE(kind);
        bool granted = false;
        {
            const unique::Team probe(*helpers, helpers->count());
            granted = probe.size() > 0;
        }
        const unique::Room<char> room(bytes);
        std::fill_n(room.get(), bytes, 'v');
        unique::givePagesBack(*helpers, helpers->count(), room.region());
        const size_t resident = granted ? 0 : 3 * piece / static_cast<size_t>(sysconf(_SC_PAGESIZE));
        EXPECT_EQ(residentPages(room.get(), 0, 3 * piece), resident);
        EXPECT_EQ(std::count(room.get(), room.get() + 3 * piece, granted ? '\0' : 'v'),
                  static_cast<std::ptrdiff_t>(3 * piece));
        EXPECT_EQ(std::count(room.get() + 3 * piece, room.get() + bytes, 'v'), 5000);
    }
}

// Parts linked with helpers whose allocations fail: each leaves its parts to
// the others, and the caller links them all.
TEST(Linking, HelpersWithoutMemoryLeaveTheirParts)
{
    std::mt19937 rng(20261230);
    std::vector<int32_t> raw(300000);
    for (int32_t& v : raw)
        v = static_cast<int32_t>(rng() % 100000);
    const unique::Tabulation hash(rng());
    std::vector<unique::Slot> slots = withValues(raw);
    {
        const OthersOutOfMemory failing;
        EXPECT_TRUE(unique::tryParts(unique::Interleaved(slots), hash, unique::mostPartBits, allHelpers,
                                     allHelpers.count(), faultsOf(allHelpers)));
    }
    EXPECT_EQ(linksOf(slots), naiveX(raw));
}

// ---- The run's helpers: how many, and teams of them.

// A file system of a few files, as the CPU quota reads them.
unique::ReadFile filesOf(std::map<std::string, std::string> files)
{
    return [files = std::move(files)](const std::string& path) -> std::optional<std::string> {
        const auto at = files.find(path);
        return at == files.end() ? std::nullopt : std::optional<std::string>(at->second);
    };
}

// The quota of the cgroup that the files name, under cgroup v2 and v1, in
// the layouts of a host and of a container, and with none.
TEST(Processors, QuotaOfTheCgroup)
{
    const std::string v2 = "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev - cgroup2 cgroup2 rw,nsdelegate\n";
    const std::string v1 = "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
                           "38 36 0:34 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n";
    const std::string user = "0::/user.slice/run.scope\n";
    struct Row {
        const char* what;
        std::map<std::string, std::string> files;
        std::optional<int32_t> quota;
    };
    const Row rows[] = {
        {"no files", {}, std::nullopt},
        {"v2, no quota", {{"/proc/self/mountinfo", v2}, {"/proc/self/cgroup", user},
                          {"/sys/fs/cgroup/user.slice/run.scope/cpu.max", "max 100000\n"}}, std::nullopt},
        {"v2, one processor", {{"/proc/self/mountinfo", v2}, {"/proc/self/cgroup", user},
                               {"/sys/fs/cgroup/user.slice/run.scope/cpu.max", "100000 100000\n"}}, 1},
        {"v2, half a processor, rounded up", {{"/proc/self/mountinfo", v2}, {"/proc/self/cgroup", user},
                                             {"/sys/fs/cgroup/user.slice/run.scope/cpu.max", "50000 100000\n"}}, 1},
        {"v2, the least of the cgroup and those above it",
         {{"/proc/self/mountinfo", v2}, {"/proc/self/cgroup", user},
          {"/sys/fs/cgroup/user.slice/run.scope/cpu.max", "max 100000\n"},
          {"/sys/fs/cgroup/user.slice/cpu.max", "250000 100000\n"},
          {"/sys/fs/cgroup/cpu.max", "900000 100000\n"}}, 3},
        {"v2 in a container, its own cgroup at the top", {{"/proc/self/mountinfo", v2}, {"/proc/self/cgroup", "0::/\n"},
                                                          {"/sys/fs/cgroup/cpu.max", "200000 100000\n"}}, 2},
        {"v1, one processor", {{"/proc/self/mountinfo", v1}, {"/proc/self/cgroup", "5:cpuacct:/job\n4:cpu,cpuacct:/job\n"},
                               {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "100000\n"},
                               {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}}, 1},
        {"v1, no quota", {{"/proc/self/mountinfo", v1}, {"/proc/self/cgroup", "4:cpu,cpuacct:/job\n"},
                          {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"},
                          {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}}, std::nullopt},
        {"v1 in a container, the mount's top its own cgroup",
         {{"/proc/self/mountinfo", "40 36 0:33 /docker/abc /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"},
          {"/proc/self/cgroup", "4:cpu:/docker/abc\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "300000\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "200000\n"}}, 2},
        {"v1 in a container, the mount's top a cgroup above its own",
         {{"/proc/self/mountinfo", "40 36 0:33 /docker /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"},
          {"/proc/self/cgroup", "4:cpu:/docker/abc\n"},
          {"/sys/fs/cgroup/cpu/abc/cpu.cfs_quota_us", "-1\n"},
          {"/sys/fs/cgroup/cpu/abc/cpu.cfs_period_us", "100000\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "300000\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}}, 3},
        {"v1, the mount's top a sibling's cgroup whose name starts the process's",
         {{"/proc/self/mountinfo", "40 36 0:33 /docker/ab /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"},
          {"/proc/self/cgroup", "4:cpu:/docker/abc\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "100000\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}}, std::nullopt},
        {"v2, the mount's top another cgroup",
         {{"/proc/self/mountinfo", "30 23 0:26 /job /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
          {"/proc/self/cgroup", "0::/other/job\n"},
          {"/sys/fs/cgroup/cpu.max", "100000 100000\n"},
          {"/sys/fs/cgroup/other/job/cpu.max", "100000 100000\n"}}, std::nullopt},
        {"v1 and v2 both mounted: the least",
         {{"/proc/self/mountinfo", v1 + v2}, {"/proc/self/cgroup", "4:cpu,cpuacct:/job\n0::/job\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"},
          {"/sys/fs/cgroup/job/cpu.max", "200000 100000\n"}}, 2},
        {"v1, only cpuacct: not the quota's controller",
         {{"/proc/self/mountinfo", "38 36 0:34 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n"},
          {"/proc/self/cgroup", "5:cpuacct:/job\n"},
          {"/sys/fs/cgroup/cpuacct/job/cpu.cfs_quota_us", "100000\n"},
          {"/sys/fs/cgroup/cpuacct/job/cpu.cfs_period_us", "100000\n"}}, std::nullopt},
        {"files that say nothing", {{"/proc/self/mountinfo", v2}, {"/proc/self/cgroup", user},
                                    {"/sys/fs/cgroup/user.slice/run.scope/cpu.max", "lots\n"}}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(unique::quotaProcessors(filesOf(row.files)), row.quota) << row.what;
}

// The processors of the affinity mask, fewer where a quota allows fewer: no
// helper under a quota of one processor, whatever the mask holds; under a
// quota of three, two where the mask holds three or more; and under a
// quota larger than the mask, the mask's count less one, at most eight.
TEST(Processors, HelpersForTheMaskAndTheQuota)
{
    const auto quotaOf = [](const char* quota) {
        return filesOf({{"/proc/self/mountinfo", "30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
                        {"/proc/self/cgroup", "0::/\n"},
                        {"/sys/fs/cgroup/cpu.max", quota}});
    };
    const int32_t mask = unique::maskProcessors();
    EXPECT_EQ(unique::helperCount(quotaOf("100000 100000\n")), 0);
    EXPECT_EQ(unique::helperCount(quotaOf("250000 100000\n")), std::min(mask, 3) - 1);
    EXPECT_EQ(unique::helperCount(quotaOf("6400000 100000\n")), std::min(mask - 1, unique::mostHelpers));
    EXPECT_EQ(unique::helperCount(filesOf({})), std::min(mask - 1, unique::mostHelpers));
}

// Threads of a team each take part in a round, k from 1 up beside the
// caller's 0.
TEST(Team, EveryHelperTakesPart)
{
    unique::Helpers helpers(unique::mostHelpers);
    unique::Team team(helpers, unique::mostHelpers);
    ASSERT_EQ(team.size(), unique::mostHelpers) << "threads refused";
    for (int round = 0; round < 100; ++round) {
        std::array<std::atomic<int32_t>, unique::mostHelpers + 1> took{};
        const auto job = [&](int32_t k, const unique::Team::Stop&) { ++took[static_cast<size_t>(k)]; };
        team.together(job);
        for (const auto& t : took)
            ASSERT_EQ(t.load(), 1) << "round " << round;
    }
}

// A run's helpers are lent to one team at a time: a team gets those not
// lent, and they come back when it goes.
TEST(Team, NoMoreHelpersAliveThanTheRunHas)
{
    unique::Helpers helpers(unique::mostHelpers);
    {
        const unique::Team first(helpers, 3);
        const unique::Team second(helpers, unique::mostHelpers);
        const unique::Team third(helpers, unique::mostHelpers);
        EXPECT_EQ(first.size(), 3);
        EXPECT_EQ(second.size(), unique::mostHelpers - 3);
        EXPECT_EQ(third.size(), 0);
    }
    const unique::Team again(helpers, unique::mostHelpers);
    EXPECT_EQ(again.size(), unique::mostHelpers);
}

// The threads of the process, as the system counts them.
int32_t threadsAlive()
{
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key; status.ignore(std::numeric_limits<std::streamsize>::max(), '\n'))
        if (key == "Threads:") {
            int32_t n = 0;
            status >> n;
            return n;
        }
    return -1;
}

// Threads kept from team to team: a team's threads wait once it ends, the
// next teams take them, two teams at once no more than the run has, and
// each thread of each team takes part in its rounds; release() ends them,
// and where they are not kept, a team's threads end with it.
TEST(Team, KeptThreadsServeTheNextTeams)
{
    {
        // A first thread started and ended, so that any thread the
        // sanitizers start with the first one is counted before.
        unique::Helpers first(1);
        const unique::Team once(first, 1);
    }
    const int32_t before = threadsAlive();
    ASSERT_GT(before, 0) << "no thread count reported";
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        unique::Helpers helpers(unique::mostHelpers, unique::mostHelpers, keep);
        for (int32_t round = 0; round < 20; ++round) {
            const int32_t first = 1 + round % unique::mostHelpers;
            unique::Team one(helpers, first);
            unique::Team other(helpers, unique::mostHelpers);
            ASSERT_EQ(one.size() + other.size(), unique::mostHelpers) << "threads refused";
            EXPECT_EQ(threadsAlive(), before + unique::mostHelpers);
            for (unique::Team* team : {&one, &other}) {
                std::array<std::atomic<int32_t>, unique::mostHelpers + 1> took{};
                const auto job = [&](int32_t k, const unique::Team::Stop&) { ++took[static_cast<size_t>(k)]; };
                team->together(job);
                for (int32_t k = 0; k <= team->size(); ++k)
                    EXPECT_EQ(took[static_cast<size_t>(k)].load(), 1) << "helper " << k << ", round " << round;
            }
        }
        EXPECT_EQ(threadsAlive(), before + (keep ? unique::mostHelpers : 0));
        helpers.release();
        EXPECT_EQ(threadsAlive(), before);
    }
}

// Shares of work each done once, whatever the helpers: all of them, some or
// none granted, or none at all; and helpers whose jobs find no memory.
TEST(Team, SharesDoneOnceWhateverTheHelpers)
{
    for (const auto& [kind, helpers] : helperKinds) {
        SCOPED_TRACE(kind);
        unique::Team team(*helpers, unique::mostHelpers);
        const int32_t granted = helpers == &someGranted ? 2 : helpers == &noneGranted ? 0 : unique::mostHelpers;
        EXPECT_EQ(team.size(), std::min(helpers->count(), granted));
        for (const bool helpersFail : {false, true}) {
            std::vector<std::atomic<int32_t>> done(5000);
            unique::Shares pieces(done.size());
            const auto job = [&](int32_t k, const unique::Team::Stop& stop) {
                if (helpersFail && k > 0)
                    throw std::bad_alloc();
                for (size_t p = pieces.next(stop); p < pieces.size(); p = pieces.next(stop))
                    ++done[p];
            };
            team.together(job);
            EXPECT_TRUE(std::all_of(done.begin(), done.end(), [](const auto& d) { return d.load() == 1; }))
                << (helpersFail ? "helpers without memory" : "");
        }
    }
}

// A failure in the caller's part of a round stops the helpers taking more
// pieces; the exception comes out once they have stopped, and the team takes
// the next round.
TEST(Team, CallersFailureStopsTheHelpers)
{
    unique::Helpers helpers(unique::mostHelpers);
    unique::Team team(helpers, unique::mostHelpers);
    const size_t count = 100000;
    std::atomic<size_t> done{0};
    unique::Shares pieces(count);
    const auto job = [&](int32_t k, const unique::Team::Stop& stop) {
        for (size_t p = pieces.next(stop); p < pieces.size(); p = pieces.next(stop)) {
            if (k == 0)
                throw std::runtime_error("the caller's piece failed");
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
            while (std::chrono::steady_clock::now() < until) {
            }
            ++done;
        }
    };
    EXPECT_THROW(team.together(job), std::runtime_error);
    const size_t stoppedAt = done.load();
    EXPECT_LT(stoppedAt, count / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(done.load(), stoppedAt) << "a helper went on after the round";
    std::atomic<int32_t> next{0};
    const auto count1 = [&](int32_t, const unique::Team::Stop&) { ++next; };
    team.together(count1);
    EXPECT_EQ(next.load(), team.size() + 1);
}

// ---- Answering a run of ranges, what each reads fetched ahead.

// The lines of random runs of ranges of positions, of every kind, past the
// case and reversed ones among them, over a case: as the definition writes
// them, both ways side by side, for runs shorter and longer than the
// fetch's lead and than a block.
TEST(Runs, WriteTheLinesOfTheDefinition)
{
    std::mt19937 rng(20261231);
    const size_t stored = 70001;
    std::vector<int32_t> raw = randomValues(rng, stored - 1, stored / 6);
    raw.push_back(unique::filler);
    const std::vector<int32_t> X = naiveX(raw);
    const Answers<unique::Interleaved> answers(raw, X);
    const auto M = static_cast<int32_t>(std::bit_ceil(stored));
    for (const int32_t n : {0, 1, unique::lead - 1, unique::lead, unique::lead + 1, unique::runMost - 1,
                            unique::runMost, unique::runMost + 1, 3 * unique::runMost + unique::lead / 2}) {
        std::vector<std::pair<int32_t, int32_t>> ends;
        std::string want;
        for (int32_t k = 0; k < n; ++k) {
            const auto a = static_cast<int32_t>(rng() % static_cast<uint32_t>(M + 2)) - 1;
            const auto width = static_cast<int32_t>(std::exp2(std::uniform_real_distribution<double>(0, 16)(rng)));
            ends.emplace_back(a, rng() % 20 == 0 ? a - 1 - static_cast<int32_t>(rng() % 9) : a + width);
            const unique::Range r = unique::slotsOf(ends.back().first, ends.back().second, M);
            const unique::Answer answer = naiveAnswer(raw, X, r.a, r.b);
            if (answer.fresh())
                want += marker;
            want += answer.repeats() ? std::to_string(answer.value) + "\n" : "OK\n";
        }
        const auto endsOf = [&ends](int32_t k) { return ends[static_cast<size_t>(k)]; };
        std::string fused(static_cast<size_t>(n) * unique::answerTextRoom, '#'), split = fused;
        const char* end = unique::answerRun<unique::RunWay::fused>(answers.get(), M, n, endsOf, fused.data());
        EXPECT_EQ(std::string_view(fused.data(), static_cast<size_t>(end - fused.data())), want)
            << "fused, " << n << " ranges";
        end = unique::answerRun<unique::RunWay::split>(answers.get(), M, n, endsOf, split.data());
        EXPECT_EQ(std::string_view(split.data(), static_cast<size_t>(end - split.data())), want)
            << "split, " << n << " ranges";
    }
}

} // namespace
