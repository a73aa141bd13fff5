// For both ways of answering: a range's slots from its positions, and its
// answer's lines.
#pragma once

#include "../common/filter.hpp"
#include "knobs.hpp"
#include "max.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// Ranges between the fetch of what a range reads and its answer, where
// ranges are answered from a chunk or a round: answering 10^7 ranges took
// some 0.85 times as long as with 16.
constexpr int32_t lead = 64;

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

// The answer's lines, as textOf() gives them. Its branch on what the answer
// says measured faster than making and copying every text whole, also where
// answers mix at random: some 40 instructions a range fewer for the cost of
// some 0.02 mispredicts.
[[gnu::always_inline]] inline void writeAnswer(kit::Writer& out, const Answer& answer)
{
    out.done(textOf(out.room(answerTextRoom), answer));
}

} // namespace unique
