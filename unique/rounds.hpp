// The ranges in the bytes at hand, parsed and answered by a team in rounds:
// the bytes cut into pieces at white space, and each round taken in two
// steps. First each piece's numbers are parsed into a room of the round;
// then, once every piece's count tells where each range starts, each piece
// answers the ranges whose first number it holds, one that goes on into a
// later piece included, and writes their lines into a room of its own. The
// caller, who alone reads and writes, writes the lines in the pieces' order.
#pragma once

#include "../common/space.hpp"
#include "answer.hpp"
#include "helpers.hpp"
#include "knobs.hpp"
#include "memory.hpp"
#include "numbers.hpp"
#include "prefix.hpp"
#include "reader.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

namespace unique {

// Input that a piece of a round holds, about: up to the first white space at
// or past this many bytes. Tests that build with a small answerTogetherFrom
// take pieces of a few numbers.
constexpr size_t pieceBytes = answerTogetherFrom >= 1024 ? size_t{16} << 10 : 64;
// Input bytes of a round, at least: with 256 KiB, the last 2^16 ranges of a
// case or so were read by the main thread and answered a chunk at a time,
// and a case of 2*10^6 values took 1.03 times as long, at 1.06 times the
// peak memory.
constexpr size_t roundLeast = 4 * pieceBytes;

// Just past the last white space byte in from..limit-1, looked for among its
// last lookBack bytes; from where there is none.
constexpr ptrdiff_t lookBack = ptrdiff_t{1} << 16;
inline const char* pastLastSpace(const char* from, const char* limit)
{
    for (const char* q = limit; q > std::max(from, limit - lookBack); --q)
        if (kit::isSpace(static_cast<unsigned char>(q[-1])))
            return q;
    return from;
}

// What a round did with each piece.
struct Piece {
    // Parsed: where the parse stopped, at the piece's end or before a token
    // it does not take, whether only white space is left past it, where the
    // last number parsed starts, and how many numbers it parsed.
    const char* stop;
    const char* lastStart;
    int32_t count;
    bool whole;
    // Answered: the ranges whose first number the piece holds, how far into
    // its numbers the first one starts, the number after its last where the
    // last range goes on past it; how many it answered, and the end of their
    // lines in its room.
    int32_t ranges;
    int32_t skip;
    int32_t after;
    int32_t answered;
    size_t textEnd;
};

// A round over the bytes from..cut-1, cut just past white space, of a case of
// M padded slots, in pieces: the numbers of piece i go to numbers, from
// offset(i), its lines to texts, from i textEach, what it did to pieces[i].
// A piece answers no more ranges than its room for lines takes: those left
// are the caller's.
class BytesRound {
public:
    // Room of a piece's lines: four bytes for each byte of input, and one
    // answer's more.
    static constexpr size_t textEach = 4 * pieceBytes + answerTextRoom;

    BytesRound(const char* from, const char* cut, int32_t M, ParseNumbers kernel, int32_t* numbers, char* texts,
               Piece* pieces)
        : first(from), last(cut), slots(M), parse(kernel), nums(numbers), text(texts), done(pieces),
          count((static_cast<size_t>(cut - from) + pieceBytes - 1) / pieceBytes)
    {
    }

    size_t size() const { return count; }
    const int32_t* numbersOf(size_t i) const { return nums + offset(i); }
    const char* textOf(size_t i) const { return text + i * textEach; }

    // The first step: each piece's numbers parsed.
    class Parse {
    public:
        explicit Parse(BytesRound& r) : round(r), next(r.count) {}
        void operator()(int32_t, const Team::Stop& stop)
        {
            for (size_t i = next.next(stop); i < next.size(); i = next.next(stop))
                round.parsePiece(i);
        }

    private:
        BytesRound& round;
        Pieces next;
    };

    // The second step: each of the first n pieces' ranges answered.
    class Answer {
    public:
        Answer(BytesRound& r, size_t n, const PrefixAnswers& a) : round(r), answers(a), next(n) {}
        void operator()(int32_t, const Team::Stop& stop)
        {
            for (size_t i = next.next(stop); i < next.size(); i = next.next(stop))
                round.answerPiece(i, answers);
        }

    private:
        BytesRound& round;
        const PrefixAnswers& answers;
        Pieces next;
    };

    // Between the steps: the ranges of the pieces up to the first that is
    // not whole, which is the last the answers take; how many pieces.
    // Where the count of numbers up to there is odd, the last is left out.
    size_t plan()
    {
        size_t n = 0;
        while (n < count && done[n++].whole) {
        }
        int64_t total = 0;
        for (size_t i = 0; i < n; ++i)
            total += done[i].count;
        int64_t at = 0; // numbers of the pieces before
        std::optional<int32_t> following;
        for (size_t i = n; i-- > 0;) {
            done[i].after = following.value_or(0);
            if (done[i].count > 0)
                following = numbersOf(i)[0];
        }
        for (size_t i = 0; i < n; ++i) {
            const int64_t from = (at + 1) / 2, to = std::min((at + done[i].count + 1) / 2, total / 2);
            done[i].skip = static_cast<int32_t>(2 * from - at);
            done[i].ranges = static_cast<int32_t>(std::max<int64_t>(to - from, 0));
            at += done[i].count;
        }
        odd = total % 2 != 0;
        return n;
    }

    // Where the reader takes on after the first n pieces, as planned: the
    // start of the number left out where one is, or else where the last of
    // them stopped.
    const char* resume(size_t n) const
    {
        if (odd)
            for (size_t i = n; i-- > 0;)
                if (done[i].count > 0)
                    return done[i].lastStart;
        return done[n - 1].stop;
    }

    // The ends of range r of piece i, as planned, whose numbers are v.
    std::pair<int32_t, int32_t> ends(size_t i, const int32_t* v, int32_t r) const
    {
        const Piece& p = done[i];
        const int32_t k = p.skip + 2 * r;
        return {v[k], k + 1 < p.count ? v[k + 1] : p.after};
    }

private:
    // Where piece i starts: just past the first white space at or after i
    // pieceBytes; the round's ends for the first and past the last.
    const char* boundary(size_t i) const
    {
        if (i == 0)
            return first;
        if (i >= count)
            return last;
        const char* x = first + i * pieceBytes;
        while (x < last && !kit::isSpace(static_cast<unsigned char>(*x)))
            ++x;
        return std::min(x + 1, last);
    }

    // Where piece i's numbers go: as many slots before it as half its bytes
    // before it, which are more than the numbers they hold.
    size_t offset(size_t i) const { return static_cast<size_t>(boundary(i) - first) / 2; }

    void parsePiece(size_t i)
    {
        const char* const e = boundary(i + 1);
        int32_t* const to = nums + offset(i);
        const auto most = static_cast<int32_t>(static_cast<size_t>(e - boundary(i)) / 2 + 1);
        Parsed r{0, boundary(i), boundary(i)};
        for (;;) {
            const Parsed more = parse(r.stop, e, to + r.count, most - r.count);
            if (more.count > 0)
                r = {r.count + more.count, more.stop, more.lastStart};
            // Then one number as the reader's own parse takes it: one near e, which the kernel
            // leaves, or one that it does not take, as one of more digits than it reads.
            const char* q = r.stop;
            while (q < e && kit::isSpace(static_cast<unsigned char>(*q)))
                ++q;
            const char* x = q < e ? PlainNumbers::one(q, to[r.count]) : nullptr;
            if (x == nullptr)
                break;
            r = {r.count + 1, x, r.stop};
        }
        const char* q = r.stop;
        while (q < e && kit::isSpace(static_cast<unsigned char>(*q)))
            ++q;
        done[i].stop = r.stop;
        done[i].lastStart = r.lastStart;
        done[i].count = r.count;
        done[i].whole = q == e;
    }

    void answerPiece(size_t i, const PrefixAnswers& answers)
    {
        Piece& p = done[i];
        const int32_t* const v = numbersOf(i);
        char* const t0 = text + i * textEach;
        char* t = t0;
        std::array<Range, batch / 2> read;
        int32_t r = 0;
        while (r < p.ranges) {
            const auto fit = static_cast<int32_t>(static_cast<size_t>(t0 + textEach - t) / answerTextRoom);
            const int32_t n = std::min({fit, batch / 2, p.ranges - r});
            if (n == 0)
                break;
            for (int32_t k = 0; k < n; ++k) {
                const auto [a, b] = ends(i, v, r + k);
                read[static_cast<size_t>(k)] = slotsOf(a, b, slots);
                answers.prefetch(read[static_cast<size_t>(k)]);
            }
            for (int32_t k = 0; k < n; ++k)
                t = unique::textOf(t, answers.of(read[static_cast<size_t>(k)]));
            r += n;
        }
        p.answered = r;
        p.textEnd = static_cast<size_t>(t - t0);
    }

    const char* first;
    const char* last;
    int32_t slots;
    ParseNumbers parse;
    int32_t* nums;
    char* text;
    Piece* done;
    size_t count;
    bool odd = false;
};

// The room of rounds of the reader's bytes at hand: one for the numbers of
// a round, and two for the lines of pieces and what each did, one round's
// lines written while the next round's are made. The pages of the lines are
// touched only where lines are written.
class RoundRooms {
public:
    static constexpr size_t pieces = Reader::bytes / pieceBytes + 1;

    // Whether the room is there: asked for the first time, and again each
    // time after the system refused it.
    bool ready()
    {
        if (!texts) {
            try {
                dones.resize(2 * pieces);
                nums.emplace(Reader::bytes / 2 + 1);
                texts.emplace(2 * pieces * BytesRound::textEach);
            } catch (const std::bad_alloc&) {
                nums.reset();
                giveBack(dones);
            }
        }
        return texts.has_value();
    }

    int32_t* numbers() const { return nums->get(); }
    char* text(size_t round) const { return texts->get() + round * pieces * BytesRound::textEach; }
    Piece* done(size_t round) { return dones.data() + round * pieces; }

private:
    std::optional<Room<int32_t>> nums;
    std::optional<Room<char>> texts;
    Array<Piece> dones;
};

} // namespace unique
