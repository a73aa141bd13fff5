// The query pass: the ranges of a case read, answered and written.
//
// A range a..b holds a repeat exactly when the maximum m of X over it exceeds
// a, and slot m - 1 is then the repeat's earlier occurrence. Queries are
// answered a chunk at a time, in the order of their ends when the case is
// larger than the cache, and every plan's memory is fetched ahead of its
// answer.
#pragma once

#include "../common/filter.hpp"
#include "answer.hpp"
#include "maxima.hpp"
#include "memory.hpp"
#include "reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

// Built with UNIQUE_SORT_FROM=1, every case takes its queries in the order of
// their ends, so that the tests run that path on small cases too.
#ifndef UNIQUE_SORT_FROM
#define UNIQUE_SORT_FROM (1 << 22)
#endif

constexpr int32_t lead = 16;            // queries between a plan, its maximum and its value
constexpr int32_t chunkLeast = 1 << 10; // queries in a chunk, at least,
constexpr int32_t chunkMost = 1 << 18;  // and at most
constexpr int32_t sortFrom = UNIQUE_SORT_FROM; // slots of a case whose queries are taken in the order of their ends
constexpr int32_t bucketBits = 16;      // the order of ends is that of 2^this parts of the case

// The chunk of queries as read, the order they are answered in and their
// answers in input order; its room is kept from case to case.
class QueryPass {
public:
    // Reads the Q ranges of a case of M padded slots from `in` and writes
    // their answers to `out`, from the maxima of X and the stored values
    // `raw`: the answers of every range read, also when the input fails.
    void answer(Reader& in, int32_t Q, int32_t M, const Maxima& maxima, std::span<const int32_t> raw,
                kit::Writer& out)
    {
        sorted = M >= sortFrom;
        shift = std::max(0, static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(M - 1))) - bucketBits);
        const int32_t most = std::clamp(M / 16, chunkLeast, chunkMost);
        reserve(std::min(Q, most));
        const Case c{maxima, raw, out};
        const BeforeWait owed(in, [this, &c] {
            answerChunk(c);
            c.out.flush();
        });
        try {
            for (int32_t q = 0; q < Q; ++q) {
                const int32_t a = std::min(max(in.number(), 1) - 1, M - 1);
                const int32_t b = std::min(max(in.number(), 0) - 1, M - 1);
                ranges[static_cast<size_t>(pending++)] = {a, b};
                if (pending == most)
                    answerChunk(c);
            }
        } catch (const kit::InputError&) {
            answerChunk(c);
            throw;
        }
        answerChunk(c);
    }

private:
    // What the answers of a case come from, and where they go.
    struct Case {
        const Maxima& maxima;
        std::span<const int32_t> raw;
        kit::Writer& out;
    };

    // Room for a chunk of n queries, and for the parts of a sorted case.
    void reserve(int32_t n)
    {
        if (n > 0 && ranges.size() < static_cast<size_t>(n)) {
            ranges.resize(static_cast<size_t>(n));
            order.resize(static_cast<size_t>(n));
            answers.resize(static_cast<size_t>(n));
        }
        if (sorted)
            partStarts.resize((size_t{1} << bucketBits) + 1);
    }

    // The queries pending, answered in one pass that works out each plan
    // `lead` queries ahead of its answer and fetches what the plan reads, and
    // fetches raw[m - 1] `lead` queries ahead of writing the value down; the
    // answers are then written in input order. In a case too large for the
    // cache the pass takes the queries in the order of their ends, so that
    // each reads memory close to what the one before read: the block of its
    // end, the maxima up to it and, as the repeat of a wide range lies mostly
    // near its end, raw[m - 1]; a's block is read only when the maximum found
    // is below that block's end. A chunk holds at most a 16th as many
    // queries as the case has slots.
    void answerChunk(const Case& c)
    {
        const Maxima& maxima = c.maxima;
        const std::span<const int32_t> raw = c.raw;
        const int32_t n = std::exchange(pending, 0);
        const auto stored = static_cast<int32_t>(raw.size());
        if (sorted)
            sortByEnds(n);
        const auto query = [&](int32_t j) { return sorted ? order[static_cast<size_t>(j)] : j; };
        // Query j's plan waits in plans[j % ring] and its maximum in
        // maxima[j % ring].
        constexpr int32_t ring = 2 * lead;
        std::array<Plan, ring> plans;
        std::array<std::pair<int32_t, int32_t>, ring> found; // query, and m or -m as in answers
        for (int32_t j = -2 * lead; j < n; ++j) {
            if (sorted && j + 3 * lead < n)
                fetch(&ranges[static_cast<size_t>(order[static_cast<size_t>(j + 3 * lead)])]);
            if (const int32_t k = j + 2 * lead; k < n) {
                const auto [a, b] = ranges[static_cast<size_t>(query(k))];
                Plan& q = plans[static_cast<size_t>(k % ring)];
                q = maxima.plan(a, b);
                maxima.fetch(q);
            }
            if (const int32_t k = j + lead; k >= 0 && k < n) {
                const Plan& q = plans[static_cast<size_t>(k % ring)];
                const int32_t m = maxima.over(q);
                if (q.a < m && m <= stored)
                    fetch(&raw[static_cast<size_t>(m - 1)]);
                found[static_cast<size_t>(k % ring)] = {query(k), q.a < m ? m : -m};
            }
            if (j >= 0) {
                const auto [k, m] = found[static_cast<size_t>(j % ring)];
                answers[static_cast<size_t>(k)] = {m, m > 0 ? (m <= stored ? raw[static_cast<size_t>(m - 1)] : -1) : 0};
            }
        }
        // Written with a branch on what each answer says: for large cases
        // that measured faster than writeAnswer's copies, which pay where
        // small cases mix their answers.
        for (int32_t k = 0; k < n; ++k) {
            const auto [m, value] = answers[static_cast<size_t>(k)];
            if (withMarker && m == 0)
                c.out.put(markerLine);
            if (m > 0)
                c.out.line(value);
            else
                c.out.put("OK\n");
        }
    }

    // `order` of the first n queries by the part of the case that holds
    // their ends, and within a part in input order.
    void sortByEnds(int32_t n)
    {
        const auto partOf = [&](int32_t k) {
            return static_cast<size_t>(max(ranges[static_cast<size_t>(k)].second, 0) >> shift);
        };
        std::fill(partStarts.begin(), partStarts.end(), 0);
        for (int32_t k = 0; k < n; ++k)
            ++partStarts[partOf(k) + 1];
        std::partial_sum(partStarts.begin(), partStarts.end(), partStarts.begin());
        for (int32_t k = 0; k < n; ++k)
            order[static_cast<size_t>(partStarts[partOf(k)]++)] = k;
    }

    std::vector<std::pair<int32_t, int32_t>> ranges; // a and b, as slots
    std::vector<int32_t> order;
    std::vector<std::pair<int32_t, int32_t>> answers; // m, or -m without a repeat; raw[m - 1]
    std::vector<int32_t> partStarts; // where the queries of each part of the case start in `order`
    int32_t pending = 0;             // queries read and not yet answered
    bool sorted = false;             // the case takes its queries in the order of their ends
    int32_t shift = 0;               // a slot's part of the case is the slot >> shift
};
