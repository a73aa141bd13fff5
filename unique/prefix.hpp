// Every range's answer from what lies at its end: the largest X up to there,
// the repeat's value and the last slot before it that repeats a value, each
// worked out once from X in one pass.
//
// As X[i] <= i, no slot before a has an X above a - 1: so the largest X from
// slot 0 to b, the slot's `top`, exceeds a exactly when the range a..b
// repeats, and is then the largest X over the range itself, whose slot
// top - 1 is the repeat's earlier occurrence furthest right. A range that
// does not repeat holds only first occurrences exactly when the last slot up
// to b whose X is not 0, the slot's `last`, lies before a. And the repeat's
// value is that of the slot where the top was reached, which X linked to an
// earlier occurrence of its own value.
//
// The pass puts each slot's top in place of its X and the repeat's value in
// place of its value, both in the slot's 8 bytes, or, where the slots lie
// apart, in the two halves of their room (slots.hpp), and marks the slots
// whose X is not 0 in a bit each, 64 slots a word, beside the last such slot
// before each word, the two in 16 bytes that never straddle a cache line: a
// slot's last is the highest mark of its word up to it, or else the last
// before the word. So a range reads its end's slot, one line (two where they
// lie apart), and a line of the marks, which weigh 0.25 bytes a slot and
// stay in the cache far longer, whatever its width. Only the marker needs
// the marks: the build without it neither makes nor reads them.
#pragma once

#include "answer.hpp"
#include "helpers.hpp"
#include "max.hpp"
#include "memory.hpp"
#include "prefetch.hpp"
#include "slots.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace unique {

// Where a reversed range a..b with a > 0 parts, b below 0 counting as 0:
// the start of the widest aligned block of slots that holds a and not b.
inline int32_t split(int32_t a, int32_t b)
{
    const auto h = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(a ^ max(b, 0)))) - 1;
    return a >> h << h;
}

// The marks of 64 slots, a bit each for those that repeat a value, and the
// last such slot before them, -1 where there is none: one read of a cache
// line.
struct alignas(16) MarkWord {
    uint64_t word;
    int32_t lastBefore;
};

// The marks of a case's slots: room that its owner keeps from case to case,
// or for one case.
struct RepeatMarks {
    static constexpr int32_t wordSlots = 64;

    // Room for the marks of `stored` slots, where the marker needs them.
    void fit(size_t stored)
    {
        if constexpr (!withMarker)
            return;
        const size_t n = (stored + wordSlots - 1) / wordSlots;
        if (words.size() < n)
            words.resize(n);
    }

    Array<MarkWord> words;
};

// The answers of a case's ranges, over the tops and values that the pass
// left in the stored slots, laid out as View (slots.hpp), in place of X and
// of the values.
template <class View>
class PrefixAnswers {
public:
    // Turns the X of each of the stored `slots` into its top and its value
    // into the repeat's value, and marks the slots that repeat in `marks`,
    // fitted to the case; both must outlive the answers. With
    // a team of `team` of the run's helpers, the caller and each helper take
    // a block of whole words: each block's largest X first, with its value
    // and its last slot that repeats, so that each then starts the pass from
    // what the blocks before it leave.
    PrefixAnswers(View slots, RepeatMarks& marks, Helpers& helpers, int32_t team)
        : at(slots), words((marks.fit(slots.size()), marks.words.data())), stored(static_cast<int32_t>(slots.size()))
    {
        if (team == 0) {
            fill(slots, marks.words.data(), 0, stored, Reached{});
            return;
        }
        Team helping(helpers, team);
        const int32_t threads = helping.size() + 1;
        const int32_t wordsIn = (stored + RepeatMarks::wordSlots - 1) / RepeatMarks::wordSlots;
        const auto blockFrom = [&](int32_t k) {
            return static_cast<int32_t>(std::min<int64_t>(
                int64_t{wordsIn} * k / threads * RepeatMarks::wordSlots, stored));
        };
        std::vector<Reached> blocks(static_cast<size_t>(threads));
        const auto survey = [&](int32_t k, const Team::Stop&) {
            blocks[static_cast<size_t>(k)] = reached(slots, blockFrom(k), blockFrom(k + 1));
        };
        helping.together(survey);
        Reached before;
        for (Reached& b : blocks) {
            const Reached own = b;
            b = before;
            before = before.then(own);
        }
        const auto pass = [&](int32_t k, const Team::Stop&) {
            fill(slots, marks.words.data(), blockFrom(k), blockFrom(k + 1), blocks[static_cast<size_t>(k)]);
        };
        helping.together(pass);
    }

    PrefixAnswers(const PrefixAnswers&) = delete;
    PrefixAnswers& operator=(const PrefixAnswers&) = delete;

    // Asks for what the answer of the range of slots a..b reads.
    [[gnu::always_inline]] void prefetch(Range r) const
    {
        const auto end = static_cast<size_t>(std::min(max(r.b, 0), stored - 1));
        at.fetch(end);
        if constexpr (withMarker)
            unique::prefetch(&words[end / RepeatMarks::wordSlots]);
    }

    // The answer of the range of slots a..b, a >= 0, b >= -1: a reversed one
    // (b < a) and one that reaches past the stored slots by beyond().
    [[gnu::always_inline]] Answer of(Range r) const
    {
        if (r.a > r.b || r.b >= stored) [[unlikely]]
            return beyond(r);
        const auto b = static_cast<uint32_t>(r.b);
        const int32_t top = at.x(b), value = at.value(b);
        if constexpr (!withMarker)
            return {r.a < top ? top : -1, value};
        const MarkWord& marked = words[b / RepeatMarks::wordSlots];
        const uint64_t upTo = marked.word << (RepeatMarks::wordSlots - 1 - b % RepeatMarks::wordSlots);
        const int32_t last = upTo != 0 ? r.b - std::countl_zero(upTo) : marked.lastBefore;
        int32_t verdict = r.a > last ? 0 : -1;
        verdict = r.a < top ? top : verdict;
        return {verdict, value};
    }

private:
    // What the pass has reached after some slots: their largest X, the value
    // of the first slot that has it, and their last slot whose X is not 0.
    struct Reached {
        int32_t top = 0, repeated = 0, last = -1;

        // What it reaches over the slots after these, which reach `next` by
        // themselves.
        Reached then(const Reached& next) const
        {
            return {max(top, next.top), next.top > top ? next.repeated : repeated, next.last >= 0 ? next.last : last};
        }
    };

    // What the slots from..to-1 reach by themselves.
    static Reached reached(View s, int32_t from, int32_t to)
    {
        Reached r;
        for (int32_t i = from; i < to; ++i) {
            const int32_t x = s.x(static_cast<size_t>(i));
            r.repeated = x > r.top ? s.value(static_cast<size_t>(i)) : r.repeated;
            r.top = max(r.top, x);
            r.last = x != 0 ? i : r.last;
        }
        return r;
    }

    // The tops, the repeats' values and the marks of the slots from..to-1,
    // `from` the first of a word, from their X and values, after slots that
    // reach `before`.
    static void fill(View s, MarkWord* words, int32_t begin, int32_t n, const Reached& before)
    {
        int32_t top = before.top, last = before.last, repeated = before.repeated;
        for (int32_t from = begin; from < n; from += RepeatMarks::wordSlots) {
            const int32_t to = std::min(from + RepeatMarks::wordSlots, n);
            uint64_t word = 0;
            for (int32_t i = from; i < to; ++i) {
                const int32_t x = s.x(static_cast<size_t>(i)), v = s.value(static_cast<size_t>(i));
                repeated = x > top ? v : repeated;
                top = max(top, x);
                if constexpr (withMarker)
                    word |= static_cast<uint64_t>(x != 0) << (i - from);
                s.put(static_cast<size_t>(i), top, repeated);
            }
            if constexpr (!withMarker)
                continue;
            const auto w = static_cast<size_t>(from / RepeatMarks::wordSlots);
            words[w] = {word, last};
            if (word != 0)
                last = from + RepeatMarks::wordSlots - 1 - std::countl_zero(word);
        }
    }

    // Whether slot i repeats a value: past the stored slots each does.
    bool repeatsAt(int32_t i) const
    {
        return i >= stored ||
               (words[static_cast<size_t>(i) / RepeatMarks::wordSlots].word >> (i % RepeatMarks::wordSlots) & 1) != 0;
    }

    // Past the stored slots each slot i has X = xPastStored(i) (slots.hpp),
    // the largest up to it, so a range that reaches there repeats the filler
    // unless X is no more than its start. A reversed range takes the larger
    // X of the two slots on either side of where it parts, or of slot 0
    // where a is 0: an X at or before a, which never repeats, and which is 0
    // where both slots hold first occurrences.
    Answer beyond(Range r) const
    {
        if (r.a <= r.b) {
            const int32_t top = xPastStored(r.b);
            return r.a < top ? Answer{top, filler} : Answer{-1, 0};
        }
        if (r.a == 0 || !withMarker)
            return {0, 0};
        const int32_t z = split(r.a, r.b);
        return {repeatsAt(z - 1) || repeatsAt(z) ? -1 : 0, 0};
    }

    View at;
    const MarkWord* words;
    int32_t stored;
};

} // namespace unique
