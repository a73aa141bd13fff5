// The ranges of a case answered as they are read: those of a case that
// fits in the cache, those of every case on one processor, and those that
// no round of the helpers takes.
#pragma once

#include "../common/filter.hpp"
#include "answer.hpp"
#include "reader.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace unique {

// Reads the next Q ranges of a case of M padded slots and writes each one's
// answer once the numbers at hand are read, a run of them at a time, the
// `way` said: those at hand, or else one range read as it comes. Before the
// reader waits for more input, it writes them out.
template <RunWay way, class Answers>
void answerAsRead(Reader& in, int32_t Q, int32_t M, const Answers& answers, kit::Writer& out)
{
    std::array<int32_t, 2 * runMost> ends;
    for (int32_t q = 0; q < Q;) {
        int32_t n = in.pairs(std::span(ends).first(static_cast<size_t>(2 * std::min(Q - q, runMost)))) / 2;
        if (n == 0) {
            ends[0] = in.number();
            ends[1] = in.number();
            n = 1;
        }
        writeRun<way>(out, answers, M, n, [&ends](int32_t k) {
            return std::pair(ends[static_cast<size_t>(2 * k)], ends[static_cast<size_t>(2 * k + 1)]);
        });
        q += n;
    }
}

} // namespace unique
