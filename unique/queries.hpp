// The ranges of a case read and answered, in one of two ways over a
// RangeMaximum: each range as soon as it is read, for a case that fits in the
// cache, or a chunk of ranges at a time, for the rest, with what each reads
// fetched ahead, the ranges of the largest cases in the order of their ends,
// and a large chunk by a team of helpers too. Both take the range's slots,
// its answer and the answer's lines from answer.hpp.
#pragma once

#include "../common/filter.hpp"
#include "answer.hpp"
#include "helpers.hpp"
#include "knobs.hpp"
#include "max.hpp"
#include "maxima.hpp"
#include "memory.hpp"
#include "prefetch.hpp"
#include "reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <span>

namespace unique {

// The first and last positions of the next ranges, up to `most` of them,
// into `ends`: those at hand, or else one range read as it comes; how many
// numbers, two for each range.
inline int32_t readEnds(Reader& in, std::array<int32_t, batch>& ends, int32_t most)
{
    if (const int32_t n = in.pairs(std::span(ends).first(static_cast<size_t>(2 * std::min(most, batch / 2)))); n > 0)
        return n;
    ends[0] = in.number();
    ends[1] = in.number();
    return 2;
}

// Reads the Q ranges of a case of M padded slots and writes each one's answer
// as soon as it is read, from the maxima of X and the stored values raw.
// Before it waits for more input, the reader writes them out.
template <RangeMaximum Maxima>
void answerAsRead(Reader& in, int32_t Q, int32_t M, const Maxima& maxima, std::span<const int32_t> raw,
                  kit::Writer& out)
{
    std::array<int32_t, batch> ends;
    for (int32_t q = 0; q < Q;) {
        const int32_t n = readEnds(in, ends, Q - q);
        for (int32_t k = 0; k < n; k += 2) {
            const Range r = slotsOf(ends[static_cast<size_t>(k)], ends[static_cast<size_t>(k + 1)], M);
            writeAnswer<Writing::branchFree>(out, answerOf(verdictOf(r.a, maxima.over(maxima.plan(r.a, r.b))), raw));
        }
        q += n / 2;
    }
}

constexpr int32_t lead = 16;            // ranges between a plan, its maximum and its answer
constexpr int32_t chunkLeast = 1 << 10; // ranges in a chunk, at least,
constexpr int32_t chunkMost = 1 << 18;  // and at most,
constexpr int32_t slotsPerRange = 16;   // and otherwise one for every 16 slots of the case, so that a
                                        // chunk's room weighs some 1.3 bytes a slot at most
constexpr int32_t bucketBits = 16;      // the order of ends is that of 2^this parts of the case
constexpr int32_t sliceRanges = 1 << 12; // ranges of a slice of a chunk that a team answers, at most,
constexpr int32_t slicesEach = 4;        // and otherwise so that each thread has four to take

// Answers the ranges of a case a chunk at a time. It holds the chunk of
// ranges as read, the order they are answered in and their answers in input
// order: one for each case, whose room goes with it.
class ChunkedAnswers {
public:
    explicit ChunkedAnswers(Helpers& from) : helpers(from) {}

    // Reads the Q ranges of a case of M padded slots and writes their
    // answers, from the maxima of X and the stored values raw: the answers of
    // every range read, also when the input fails. The ranges pending are
    // answered when the chunk is full, and before a read that may wait for
    // input. A case whose chunks may reach answerTogetherFrom ranges takes a
    // team of the run's helpers for its ranges.
    template <RangeMaximum Maxima>
    void answer(Reader& in, int32_t Q, int32_t M, const Maxima& maxima, std::span<const int32_t> raw,
                kit::Writer& out)
    {
        const int32_t most = std::clamp(M / slotsPerRange, chunkLeast, chunkMost);
        prepare(M, std::min(Q, most));
        Team team(helpers, std::min(Q, most) >= answerTogetherFrom ? helpers.count() : 0);
        int32_t pending = 0; // ranges read and not yet answered
        Range* const chunk = ranges.data(); // kept in a register, as stores to it cannot move it
        std::array<int32_t, batch> ends;
        try {
            for (int32_t q = 0; q < Q;) {
                if (in.mayWait() && pending > 0) [[unlikely]]
                    pending = answerChunk(pending, maxima, raw, out, team);
                const int32_t n = readEnds(in, ends, std::min(Q - q, most - pending));
                for (int32_t k = 0; k < n; k += 2)
                    chunk[pending++] = slotsOf(ends[static_cast<size_t>(k)], ends[static_cast<size_t>(k + 1)], M);
                q += n / 2;
                if (pending == most)
                    pending = answerChunk(pending, maxima, raw, out, team);
            }
        } catch (const kit::InputError&) {
            answerChunk(pending, maxima, raw, out, team);
            throw;
        }
        answerChunk(pending, maxima, raw, out, team);
    }

    // The answers of the ranges `chunk` of a case of M padded slots, in their
    // order, as answer() gives those of a chunk it has read: for the tests.
    template <RangeMaximum Maxima>
    std::span<const Answer> answered(std::span<const Range> chunk, int32_t M, const Maxima& maxima,
                                     std::span<const int32_t> raw, Team& team)
    {
        const auto n = static_cast<int32_t>(chunk.size());
        prepare(M, n);
        std::copy(chunk.begin(), chunk.end(), ranges.begin());
        answerRanges(n, maxima, raw, team);
        return std::span(answers).first(chunk.size());
    }

private:
    // The case's order of ranges, and room for a chunk of n of them.
    void prepare(int32_t M, int32_t n)
    {
        sorted = M >= sortFrom;
        shift = std::max(0, static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(M - 1))) - bucketBits);
        if (n > 0) { // once, for the case's one set of answers
            ranges.resize(static_cast<size_t>(n));
            order.resize(static_cast<size_t>(n));
            answers.resize(static_cast<size_t>(n));
        }
        if (sorted)
            partStarts.resize((size_t{1} << bucketBits) + 1);
    }

    // Answers the first n ranges of the chunk and writes their answers in
    // input order; returns how many are left pending, none.
    template <RangeMaximum Maxima>
    int32_t answerChunk(int32_t n, const Maxima& maxima, std::span<const int32_t> raw, kit::Writer& out, Team& team)
    {
        answerRanges(n, maxima, raw, team);
        for (int32_t k = 0; k < n; ++k)
            writeAnswer<Writing::branching>(out, answers[static_cast<size_t>(k)]);
        return 0;
    }

    // The answers of the first n ranges of the chunk. In a case of sortFrom
    // slots or more they are taken in the order of their ends, so that each
    // reads memory close to what the one before read: the block of its end,
    // the maxima up to it and, as the repeat of a wide range lies mostly near
    // its end, raw[m - 1]; a's block is read only when the maximum found is
    // below that block's end. A chunk of answerTogetherFrom ranges or more is
    // answered in slices, each by the caller or a helper of the team, where it
    // has helpers.
    template <RangeMaximum Maxima>
    void answerRanges(int32_t n, const Maxima& maxima, std::span<const int32_t> raw, Team& team)
    {
        if (sorted)
            sortByEnds(n);
        const int32_t width = n < answerTogetherFrom || team.size() == 0
                                  ? n
                                  : std::clamp(n / (slicesEach * (team.size() + 1)), 1, sliceRanges);
        Pieces slices(static_cast<size_t>(n > 0 ? (n + width - 1) / width : 0));
        const auto job = [&](int32_t, const Team::Stop& stop) {
            for (size_t s = slices.next(stop); s < slices.size(); s = slices.next(stop)) {
                const auto from = static_cast<int32_t>(s) * width;
                answerSlice(from, std::min(from + width, n), maxima, raw);
            }
        };
        team.together(job);
    }

    // Answers the ranges from..to-1 of the answering order into `answers`.
    // The pass works out each plan `lead` ranges ahead of its maximum and
    // fetches what the plan reads, and fetches raw[m - 1] `lead` ranges ahead
    // of the answer.
    template <RangeMaximum Maxima>
    void answerSlice(int32_t from, int32_t to, const Maxima& maxima, std::span<const int32_t> raw)
    {
        const auto stored = static_cast<int32_t>(raw.size());
        const int32_t n = to - from;
        const auto query = [this, from](int32_t j) { return sorted ? order[static_cast<size_t>(from + j)] : from + j; };
        // Range j's plan waits in plans[j % ring], and its verdict in
        // found[j % ring].
        constexpr int32_t ring = 2 * lead;
        std::array<typename Maxima::Plan, ring> plans;
        struct Found {
            int32_t query, verdict;
        };
        std::array<Found, ring> found;
        for (int32_t j = -2 * lead; j < n; ++j) {
            if (sorted && j + 3 * lead < n)
                prefetch(&ranges[static_cast<size_t>(query(j + 3 * lead))]);
            if (const int32_t k = j + 2 * lead; k < n) {
                const Range r = ranges[static_cast<size_t>(query(k))];
                typename Maxima::Plan& q = plans[static_cast<size_t>(k % ring)];
                q = maxima.plan(r.a, r.b);
                maxima.prefetch(q);
            }
            if (const int32_t k = j + lead; k >= 0 && k < n) {
                const typename Maxima::Plan& q = plans[static_cast<size_t>(k % ring)];
                const int32_t m = maxima.over(q);
                if (q.a < m && m <= stored)
                    prefetch(&raw[static_cast<size_t>(m - 1)]);
                found[static_cast<size_t>(k % ring)] = {query(k), verdictOf(q.a, m)};
            }
            if (j >= 0) {
                const auto [at, verdict] = found[static_cast<size_t>(j % ring)];
                answers[static_cast<size_t>(at)] = answerOf(verdict, raw);
            }
        }
    }

    // `order` of the first n ranges by the part of the case that holds their
    // ends, and within a part in input order.
    void sortByEnds(int32_t n)
    {
        const auto bucketOf = [this](int32_t k) {
            return static_cast<size_t>(max(ranges[static_cast<size_t>(k)].b, 0) >> shift);
        };
        std::fill(partStarts.begin(), partStarts.end(), 0);
        for (int32_t k = 0; k < n; ++k)
            ++partStarts[bucketOf(k) + 1];
        std::partial_sum(partStarts.begin(), partStarts.end(), partStarts.begin());
        for (int32_t k = 0; k < n; ++k)
            order[static_cast<size_t>(partStarts[bucketOf(k)]++)] = k;
    }

    Helpers& helpers;
    Array<Range> ranges;
    Array<int32_t> order;
    Array<Answer> answers;     // in input order
    Array<int32_t> partStarts; // where the ranges of each part of the case start in `order`
    bool sorted = false;       // the case takes its ranges in the order of their ends
    int32_t shift = 0;         // a slot's part of the case is the slot >> shift
};

} // namespace unique
