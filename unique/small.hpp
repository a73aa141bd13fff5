// Cases small enough to stay in the cache, of at most smallMost stored
// slots: X, and a sparse table of maxima whose first row is X itself, in
// memory kept from case to case, so that such a case allocates nothing; each
// range is answered as soon as it is read, from two entries of the table.
#pragma once

#include "../common/filter.hpp"
#include "answer.hpp"
#include "maxima.hpp"
#include "previous.hpp"
#include "reader.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

// Built with UNIQUE_SMALL_MOST=0, no case is small, so that the tests run
// the general path on small cases too.
#ifndef UNIQUE_SMALL_MOST
#define UNIQUE_SMALL_MOST 4096
#endif

constexpr int32_t smallMost = UNIQUE_SMALL_MOST;

class SmallCases {
public:
    SmallCases()
        : last(tableEntries(smallMost)),
          t(static_cast<size_t>(std::bit_width(static_cast<uint32_t>(smallMost))) * smallMost)
    {
    }

    // X over raw, of at most smallMost slots, and the table's rows: row w
    // holds at i the maximum of X over slots i..i+2^w-1.
    void link(std::span<const int32_t> raw, Hashing& hashing)
    {
        stored = static_cast<int32_t>(raw.size());
        stride = (stored + block - 1) & -block;
        const size_t entries = tableEntries(raw.size());
        std::fill_n(last.begin(), entries, 0);
        linkSlots<true>(raw, std::span(row(0), raw.size()), std::span(last.data(), entries), hashing);
        const auto rows = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(stored)));
        for (int32_t w = 1; w < rows; ++w) {
            const int32_t* __restrict from = row(w - 1);
            int32_t* __restrict to = row(w);
            for (int32_t i = 0, half = 1 << (w - 1); i + 2 * half <= stored; ++i)
                to[i] = max(from[i], from[i + half]);
        }
    }

    // Reads the Q ranges of the case last linked, of M padded slots, and
    // writes each one's answer as soon as it is read.
    void answer(Reader& in, int32_t Q, int32_t M, std::span<const int32_t> raw, kit::Writer& out)
    {
        for (int32_t q = 0; q < Q; ++q) {
            const int32_t a = std::min(max(in.number(), 1) - 1, M - 1);
            const int32_t b = std::min(max(in.number(), 0) - 1, M - 1);
            const int32_t m = maximum(a, b);
            const int32_t value = m <= stored ? raw[static_cast<size_t>(std::clamp(m - 1, 0, stored - 1))] : -1;
            writeAnswer(out, a < m, m == 0, value);
        }
    }

private:
    int32_t* row(int32_t w) { return t.data() + static_cast<size_t>(w) * static_cast<size_t>(stride); }

    // The maximum of X over slots a..b, from two runs of 2^w that cover it;
    // maxBeyond's for a reversed range or one past the stored slots.
    int32_t maximum(int32_t a, int32_t b)
    {
        if (a <= b && b < stored) [[likely]] {
            const auto w = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(b - a + 1))) - 1;
            return max(row(w)[a], row(w)[b + 1 - (1 << w)]);
        }
        return maxBeyond(row(0), stored, a, b);
    }

    std::vector<int32_t> last; // the table that links X
    std::vector<int32_t> t;    // the rows, `stride` apart
    int32_t stored = 0;
    int32_t stride = 0;
};
