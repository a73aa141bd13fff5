// The ranges of a case read and answered, in one of two ways over a
// RangeMaximum: each range as soon as it is read, for a case that fits in the
// cache, or a chunk of ranges at a time, for the rest, ordered and with what
// each reads fetched ahead, a large chunk by helper threads too. Both take
// the range's slots, its answer and the answer's lines from answer.hpp.
#pragma once

#include "../common/filter.hpp"
#include "answer.hpp"
#include "helpers.hpp"
#include "kernels.hpp"
#include "knobs.hpp"
#include "maxima.hpp"
#include "memory.hpp"
#include "reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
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
constexpr int32_t chunkMost = 1 << 18;  // and at most
constexpr int32_t bucketBits = 16;      // the order of ends is that of 2^this parts of the case

// Answers the ranges of a case a chunk at a time. It holds the chunk of
// ranges as read, the order they are answered in and their answers in input
// order: one for each case, whose room goes with it.
class ChunkedAnswers {
public:
    // Reads the Q ranges of a case of M padded slots and writes their
    // answers, from the maxima of X and the stored values raw: the answers of
    // every range read, also when the input fails. The ranges pending are
    // answered when the chunk is full, and before a read that may wait for
    // input.
    template <RangeMaximum Maxima>
    void answer(Reader& in, int32_t Q, int32_t M, const Maxima& maxima, std::span<const int32_t> raw,
                kit::Writer& out)
    {
        sorted = M >= sortFrom;
        helpers = chosenHelpers();
        shift = std::max(0, static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(M - 1))) - bucketBits);
        const int32_t most = std::clamp(M / 16, chunkLeast, chunkMost);
        reserve(std::min(Q, most));
        int32_t pending = 0; // ranges read and not yet answered
        Range* const chunk = ranges.data(); // kept in a register, as stores to it cannot move it
        std::array<int32_t, batch> ends;
        try {
            for (int32_t q = 0; q < Q;) {
                if (in.mayWait() && pending > 0) [[unlikely]]
                    pending = answerChunk(pending, maxima, raw, out);
                const int32_t n = readEnds(in, ends, std::min(Q - q, most - pending));
                for (int32_t k = 0; k < n; k += 2)
                    chunk[pending++] = slotsOf(ends[static_cast<size_t>(k)], ends[static_cast<size_t>(k + 1)], M);
                q += n / 2;
                if (pending == most)
                    pending = answerChunk(pending, maxima, raw, out);
            }
        } catch (const kit::InputError&) {
            answerChunk(pending, maxima, raw, out);
            throw;
        }
        answerChunk(pending, maxima, raw, out);
    }

private:
    // Room for a chunk of n ranges, and for the parts of a sorted case.
    void reserve(int32_t n)
    {
        if (n > 0) { // once, for the case's one set of answers
            ranges.resize(static_cast<size_t>(n));
            order.resize(static_cast<size_t>(n));
            answers.resize(static_cast<size_t>(n));
        }
        if (sorted)
            partStarts.resize((size_t{1} << bucketBits) + 1);
    }

    // Answers the first n ranges of the chunk and writes their answers in
    // input order; returns how many are left pending, none. In a case too
    // large for the cache it takes the ranges in the order of their ends, so
    // that each reads memory close to what the one before read: the block of
    // its end, the maxima up to it and, as the repeat of a wide range lies
    // mostly near its end, raw[m - 1]; a's block is read only when the
    // maximum found is below that block's end. A chunk holds at least 1024
    // ranges and otherwise at most a 16th as many as the case has slots; one
    // of answerTogetherFrom ranges or more is answered in slices, one by the
    // caller and the others by helper threads, and then written by the
    // caller.
    template <RangeMaximum Maxima>
    int32_t answerChunk(int32_t n, const Maxima& maxima, std::span<const int32_t> raw, kit::Writer& out)
    {
        if (sorted)
            sortByEnds(n);
        const int32_t slices = 1 + (n >= answerTogetherFrom ? helpers : 0);
        {
            const HelperThreads helping(slices - 1, &ChunkedAnswers::answerSliceOf<Maxima>, this, slices, n,
                                        std::cref(maxima), raw);
            answerSlice(0, sliceStart(1, slices, n), maxima, raw);
            // and those slices that no helper started for
            answerSlice(sliceStart(1 + helping.started(), slices, n), n, maxima, raw);
        }
        for (int32_t k = 0; k < n; ++k)
            writeAnswer<Writing::branching>(out, answers[static_cast<size_t>(k)]);
        return 0;
    }

    // Answers slice s of `slices` of the n ranges.
    template <RangeMaximum Maxima>
    void answerSliceOf(int32_t slices, int32_t n, const Maxima& maxima, std::span<const int32_t> raw, int32_t s)
    {
        answerSlice(sliceStart(s, slices, n), sliceStart(s + 1, slices, n), maxima, raw);
    }

    // Where slice s of `slices` of n ranges starts.
    static int32_t sliceStart(int32_t s, int32_t slices, int32_t n)
    {
        return static_cast<int32_t>(int64_t{n} * s / slices);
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
        const auto partOf = [this](int32_t k) {
            return static_cast<size_t>(max(ranges[static_cast<size_t>(k)].b, 0) >> shift);
        };
        std::fill(partStarts.begin(), partStarts.end(), 0);
        for (int32_t k = 0; k < n; ++k)
            ++partStarts[partOf(k) + 1];
        std::partial_sum(partStarts.begin(), partStarts.end(), partStarts.begin());
        for (int32_t k = 0; k < n; ++k)
            order[static_cast<size_t>(partStarts[partOf(k)]++)] = k;
    }

    Array<Range> ranges;
    Array<int32_t> order;
    Array<Answer> answers; // in input order
    Array<int32_t> partStarts; // where the ranges of each part of the case start in `order`
    bool sorted = false;             // the case takes its ranges in the order of their ends
    int32_t helpers = 0;             // threads that answer a large chunk beside the caller
    int32_t shift = 0;               // a slot's part of the case is the slot >> shift
};

} // namespace unique
