// A range's slots from its positions, its answer, the answer's lines, and
// the one way every caller answers a run of ranges: what each range reads
// asked for ahead of its answer.
#pragma once

#include "../common/filter.hpp"
#include "knobs.hpp"
#include "max.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace unique {

constexpr char markerText[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAa\n";
constexpr std::string_view markerLine(markerText, sizeof markerText - 1);

// The slots of a range given by 1-based positions, in a case of M padded
// slots: a start below 1 counts as 1, an end below 1 makes the range
// reversed, and positions past M act as M.
struct Range {
    int32_t a, b;
};

inline Range slotsOf(int32_t first, int32_t last, int32_t M)
{
    return {std::min(max(first, 1) - 1, M - 1), std::min(max(last, 0) - 1, M - 1)};
}

// A range's answer: its verdict, above 0 where it repeats (one plus the slot
// of the repeat's earlier occurrence), 0 where it holds only first
// occurrences, below 0 otherwise; and the repeated value, where there is one.
struct Answer {
    int32_t verdict;
    int32_t value;

    bool repeats() const { return verdict > 0; }
    bool fresh() const { return verdict == 0; } // the marker line goes first
};

// The bytes of an answer's lines, at most, and the room that textOf() may
// write into from where they start.
constexpr size_t answerTextMost = markerLine.size() + kit::Decimal::longest + 1;
constexpr size_t answerTextRoom = markerLine.size() + kit::Decimal::room + 1;

// The answer's lines at p, with a branch on what it says: with the marker,
// its line where the range is fresh; then "value" where it repeats, "OK"
// otherwise. Returns their end.
[[gnu::always_inline]] inline char* textOf(char* p, const Answer& answer)
{
    if (withMarker && answer.fresh()) {
        std::memcpy(p, markerLine.data(), markerLine.size());
        p += markerLine.size();
    }
    if (answer.repeats()) {
        p = kit::Decimal::write(p, answer.value);
        *p++ = '\n';
    } else {
        std::memcpy(p, "OK\n", 3);
        p += 3;
    }
    return p;
}

// Ranges between the fetch of what a range reads and its answer, at
// least: answering 10^7 ranges a chunk at a time took some 0.85 times as
// long as with 16.
constexpr int32_t lead = 64;

// How a run of ranges is answered.
// - fused: each block of `lead` ranges has its slots worked out, and what
//   they read asked for, while the block before is answered, each answer's
//   lines written right after it, where the branches of its verdict tell
//   those of its lines: 100,000 cases of 100 values took 0.95 times as long
//   as split, cases of 2^16 + 1 values 0.91-0.97 times, of 4097 values 0.90
//   times.
// - split: a block of up to runMost ranges has its slots worked out, then
//   its answers, with what each range reads asked for `lead` ranges ahead,
//   then their lines, each step a loop of its own: the answers' loop, short,
//   keeps the misses of many ranges in flight at once. Cases of 10^7 values
//   on one core took 0.93 times as long as fused, of 2^22 values 0.97
//   times; in the rounds, see roundsWay (plan.hpp).
enum class RunWay { fused, split };

// Ranges that a run takes in one block, where it is split, and that
// writeRun() and the reading of ranges as read take at a time: at most.
constexpr int32_t runMost = 1024;

// The lines of the answers of n ranges of a case of M padded slots, range k
// from the positions ends(k), a pair, written from p, the `way` said;
// returns their end. The room from p takes n times answerTextRoom bytes.
// Its branch on what an answer says (textOf()) measured faster than making
// and copying every text whole, also where answers mix at random: some 40
// instructions a range fewer for the cost of some 0.02 mispredicts.
template <RunWay way, class Answers, class Ends>
[[gnu::always_inline]] inline char* answerRun(const Answers& answers, int32_t M, int32_t n, Ends&& ends, char* p)
{
    if constexpr (way == RunWay::fused) {
        std::array<Range, 2 * lead> blocks; // the block answered, and the next
        const auto fetch = [&](int32_t from, Range* into) {
            const int32_t m = std::min(lead, n - from);
            for (int32_t k = 0; k < m; ++k) {
                const auto [first, last] = ends(from + k);
                into[k] = slotsOf(first, last, M);
                answers.prefetch(into[k]);
            }
        };
        fetch(0, blocks.data());
        for (int32_t from = 0; from < n; from += lead) {
            const int32_t half = from / lead % 2;
            Range* const now = blocks.data() + half * lead;
            if (from + lead < n)
                fetch(from + lead, blocks.data() + (1 - half) * lead);
            const int32_t m = std::min(lead, n - from);
            for (int32_t k = 0; k < m; ++k)
                p = textOf(p, answers.of(now[k]));
        }
    } else {
        std::array<Range, runMost> ranges;
        std::array<Answer, runMost> found;
        for (int32_t from = 0; from < n; from += runMost) {
            const auto m = static_cast<size_t>(std::min(runMost, n - from));
            for (size_t k = 0; k < m; ++k) {
                const auto [first, last] = ends(from + static_cast<int32_t>(k));
                ranges[k] = slotsOf(first, last, M);
            }
            const size_t ahead = std::min(m, static_cast<size_t>(lead));
            for (size_t k = 0; k < ahead; ++k)
                answers.prefetch(ranges[k]);
            for (size_t k = 0; k + ahead < m; ++k) {
                answers.prefetch(ranges[k + ahead]);
                found[k] = answers.of(ranges[k]);
            }
            for (size_t k = m - ahead; k < m; ++k)
                found[k] = answers.of(ranges[k]);
            for (size_t k = 0; k < m; ++k)
                p = textOf(p, found[k]);
        }
    }
    return p;
}

// answerRun() into `out`, runMost ranges at a time.
template <RunWay way, class Answers, class Ends>
inline void writeRun(kit::Writer& out, const Answers& answers, int32_t M, int32_t n, Ends&& ends)
{
    for (int32_t from = 0; from < n; from += runMost) {
        const int32_t m = std::min(runMost, n - from);
        const auto endsFrom = [&ends, from](int32_t k) { return ends(from + k); };
        out.done(answerRun<way>(answers, M, m, endsFrom, out.room(static_cast<size_t>(m) * answerTextRoom)));
    }
}

} // namespace unique
