// The values and the ranges in the bytes at hand, parsed by a team in
// rounds, and the drivers of the rounds over a case's values and ranges:
// the bytes cut into pieces at white space, each round one job of the team.
// Each piece's numbers are parsed into the round's buffer; then, for ranges,
// once every piece's count tells where each range starts, each piece answers
// the ranges whose first number it holds, one that goes on into a later
// piece included, and writes their lines into a buffer of its own; values
// are stored in the case's slots as the next round is parsed. The caller,
// who alone reads and writes, reads the bytes after the round's while the
// team works on it, and writes the lines in the pieces' order, those of one
// round while the team makes the next.
#pragma once

#include "../common/filter.hpp"
#include "../common/input.hpp"
#include "../common/space.hpp"
#include "answer.hpp"
#include "asread.hpp"
#include "helpers.hpp"
#include "knobs.hpp"
#include "memory.hpp"
#include "numbers.hpp"
#include "plan.hpp"
#include "prefix.hpp"
#include "reader.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <thread>
#include <utility>

namespace unique {

// A piece of a round holds the input up to the first white space at or past
// pieceBytes bytes (knobs.hpp). A round takes roundLeast bytes at least:
// with 256 KiB, the last 2^16 ranges of a case or so were read and answered
// by the main thread alone, and a case of 2*10^6 values took 1.03 times as
// long, at 1.06 times the peak memory.
constexpr size_t roundLeast = 4 * pieceBytes;

// Just past the last white space byte in from..limit-1, looked for among its
// last lookBack bytes; from where there is none, as in a token longer than
// that. A round may end anywhere: a piece hands a token that it cannot see
// whole to the caller. Ending past white space takes every range there is.
constexpr ptrdiff_t lookBack = ptrdiff_t{1} << 16;
inline const char* pastLastSpace(const char* from, const char* limit)
{
    for (const char* q = limit; q > limit - std::min(limit - from, lookBack); --q)
        if (kit::isSpace(static_cast<unsigned char>(q[-1])))
            return q;
    return from;
}

// What a round did with each piece.
struct PieceDone {
    // Parsed: where the parse stopped, at the piece's end or before a token
    // it does not take, whether only white space is left past it, where the
    // last number parsed starts, and how many numbers it parsed.
    const char* stop;
    const char* lastStart;
    int32_t count;
    bool whole;
    int32_t lineEnds;       // in the piece's bytes
    const int32_t* numbers; // where its numbers went, which stay there once its bytes are gone
    // Stored, where the round's numbers are values: how many of the round's
    // values come before the piece's.
    int32_t before;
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
class Round {
public:
    // Room of a piece's lines: four bytes for each byte of input, and one
    // answer's more.
    static constexpr size_t textEach = 4 * pieceBytes + answerTextRoom;

    Round(const char* from, const char* cut, int32_t M, ParseNumbers kernel, int32_t* numbers, char* texts,
          PieceDone* pieces)
        : first(from), last(cut), slots(M), parse(kernel), nums(numbers), text(texts), done(pieces),
          count((static_cast<size_t>(cut - from) + pieceBytes - 1) / pieceBytes)
    {
    }

    size_t size() const { return count; }
    // Once piece i is parsed: its numbers.
    const int32_t* numbersOf(size_t i) const { return done[i].numbers; }
    const char* textOf(size_t i) const { return text + i * textEach; }

    // A round of ranges in one step: each piece's numbers parsed; then,
    // once the last piece is parsed, the thread that parsed it plans the
    // round (plan()), and every thread goes on to answer the pieces planned,
    // pieces() of them. A thread that finds the plan not made yet looks for
    // it until it is, or `stop` holds: it waits on the last piece's parse.
    template <class Answers>
    class RangeStep {
    public:
        RangeStep(Round& r, const Answers& a) : round(r), answers(a), parse(r.count) {}
        void operator()(int32_t, const Team::Stop& stop)
        {
            for (size_t i = parse.next(stop); i < parse.size(); i = parse.next(stop)) {
                round.parsePiece(i);
                if (parsed.fetch_add(1, std::memory_order_acq_rel) + 1 == round.count) {
                    planned = round.plan();
                    ready.store(true, std::memory_order_release);
                }
            }
            for (int32_t look = 0; !ready.load(std::memory_order_acquire); ++look) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                if (look > 64)
                    std::this_thread::yield();
            }
            for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < planned && !stop.load(std::memory_order_relaxed);
                 i = next.fetch_add(1, std::memory_order_relaxed))
                round.answerPiece(i, answers);
        }
        size_t pieces() const { return planned; }

    private:
        Round& round;
        const Answers& answers;
        Shares parse;
        std::atomic<size_t> parsed{0};
        size_t planned = 0; // written before `ready`, read after it
        std::atomic<bool> ready{false};
        std::atomic<size_t> next{0};
    };

    // A round of values in one step: each piece's numbers parsed, where
    // there is a round `r`, and, where `before` is the round before, planned
    // (planValues()), each of its first n pieces' values given to
    // store(from, values), `from` the count of values before them in the
    // case, from `first` on; so that a round's values are stored as the next
    // round's are parsed.
    template <class Store>
    class ValueStep {
    public:
        ValueStep(Round* r, const Round* b, size_t n, size_t first, const Store& s)
            : round(r), before(b), stores(b != nullptr ? n : 0), at(first), store(s),
              next(stores + (r != nullptr ? r->count : 0))
        {
        }
        void operator()(int32_t, const Team::Stop& stop)
        {
            for (size_t i = next.next(stop); i < next.size(); i = next.next(stop)) {
                if (i < stores) {
                    const PieceDone& p = before->done[i];
                    store(at + static_cast<size_t>(p.before),
                          std::span<const int32_t>(before->numbersOf(i), static_cast<size_t>(p.count)));
                } else {
                    round->parsePiece(i - stores);
                }
            }
        }

    private:
        Round* round;
        const Round* before;
        size_t stores;
        size_t at;
        const Store& store;
        Shares next;
    };

    // Once its pieces are parsed, where the numbers are values: the pieces
    // up to the first that is not whole, whose values are stored; how many.
    // Their values are the round's count of them, stored().
    size_t planValues()
    {
        const size_t n = takenPieces();
        int32_t before = 0;
        for (size_t i = 0; i < n; ++i) {
            done[i].before = before;
            before += done[i].count;
        }
        values = before;
        parsed = {0, done[n - 1].stop, first};
        return n;
    }
    int32_t stored() const { return values; }

    // Once its pieces are parsed: the ranges of the pieces up to the first
    // that is not whole, which is the last the answers take; how many pieces.
    // Where the count of numbers up to there is odd, the last is left out.
    size_t plan()
    {
        const size_t n = takenPieces();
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
        parsed = {static_cast<int32_t>(total % 2), done[n - 1].stop, first};
        for (size_t i = n; i-- > 0;)
            if (done[i].count > 0) {
                parsed.lastStart = done[i].lastStart;
                break;
            }
        return n;
    }

    // Where the reader takes on after the pieces planned: where the last of
    // them stopped, or before the number left out where their count is odd.
    const char* resume() const { return pairsStop(parsed); }

    // The line ends from the round's first byte up to q, at or before its
    // cut, from the pieces' counts and those of the bytes of q's piece
    // before q.
    int64_t lineEndsTo(const char* q) const
    {
        int64_t ends = 0;
        size_t i = 0;
        for (; i < count && boundary(i + 1) <= q; ++i)
            ends += done[i].lineEnds;
        if (i < count)
            ends += kit::lineEnds(boundary(i), q);
        return ends;
    }

    // The ends of range r of piece i, as planned, whose numbers are v.
    std::pair<int32_t, int32_t> ends(size_t i, const int32_t* v, int32_t r) const
    {
        const PieceDone& p = done[i];
        const int32_t k = p.skip + 2 * r;
        return {v[k], k + 1 < p.count ? v[k + 1] : p.after};
    }

private:
    // The pieces that a round takes once they are parsed: those up to the
    // first that is not whole, that one included.
    size_t takenPieces() const
    {
        size_t n = 0;
        while (n < count && done[n++].whole) {
        }
        return n;
    }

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
        done[i].numbers = to;
        done[i].stop = r.stop;
        done[i].lastStart = r.lastStart;
        done[i].count = r.count;
        done[i].whole = q == e;
        done[i].lineEnds = static_cast<int32_t>(kit::lineEnds(boundary(i), e));
    }

    template <class Answers>
    void answerPiece(size_t i, const Answers& answers)
    {
        PieceDone& p = done[i];
        const int32_t* const v = numbersOf(i);
        char* const from = text + i * textEach;
        char* t = from;
        const auto fit = [&t, from] {
            return static_cast<int32_t>(static_cast<size_t>(from + textEach - t) / answerTextRoom);
        };
        int32_t r = 0;
        for (int32_t n = 0; r < p.ranges && (n = std::min(fit(), p.ranges - r)) > 0; r += n)
            t = answerRun<roundsWay>(answers, slots, n, [this, i, v, r](int32_t k) { return ends(i, v, r + k); }, t);
        p.answered = r;
        p.textEnd = static_cast<size_t>(t - from);
    }

    const char* first;
    const char* last;
    int32_t slots;
    ParseNumbers parse;
    int32_t* nums;
    char* text;
    PieceDone* done;
    size_t count;
    Parsed parsed{0, nullptr, nullptr}; // by the pieces planned: the parity of its count alone
    int32_t values = 0;                 // stored, where the numbers are values
};

// The buffers of rounds of the reader's bytes at hand: for the numbers of a
// round, where they are values of two; and for what each piece did and,
// where the numbers are ranges, the lines of its answers, of two rounds, as
// one round's lines are written while the next round's are made. The pages of the numbers and the lines
// are touched only where written. A stage takes them as it starts and
// gives them back as it ends, so that the stages between take the room.
class RoundBuffers {
public:
    static constexpr size_t pieces = Reader::bytes / pieceBytes + 1;

    // Buffers for rounds of values, whose numbers two rounds hold at once,
    // or for rounds of ranges, with room for their lines.
    explicit RoundBuffers(bool ofRanges) : lines(ofRanges) {}

    // Whether the buffers are there: asked for the first time, and again
    // each time after the system refused them.
    bool ready()
    {
        if (!nums) {
            try {
                dones.resize(2 * pieces);
                if (lines)
                    texts.emplace(2 * pieces * Round::textEach);
                nums.emplace((lines ? 1 : 2) * each);
            } catch (const std::bad_alloc&) {
                texts.reset();
                giveBack(dones);
            }
        }
        return nums.has_value();
    }

    int32_t* numbers(size_t round = 0) const { return nums->get() + round * each; }
    char* text(size_t round) const { return lines ? texts->get() + round * pieces * Round::textEach : nullptr; }
    PieceDone* done(size_t round) { return dones.data() + round * pieces; }

private:
    static constexpr size_t each = Reader::bytes / 2 + 1; // numbers of a round, at most

    bool lines;
    std::optional<Room<int32_t>> nums;
    std::optional<Room<char>> texts;
    Array<PieceDone> dones;
};

// Reading ahead while a stage's rounds last: the second buffer of the input
// given back as the stage ends, however it ends.
class ReadingAhead {
public:
    explicit ReadingAhead(Reader& reader) : in(reader) {}
    ReadingAhead(const ReadingAhead&) = delete;
    ReadingAhead& operator=(const ReadingAhead&) = delete;
    ~ReadingAhead() { in.dropAhead(); }

private:
    Reader& in;
};

// The lines of a round's answers, at most, while the team answers: a round
// takes so many bytes of ranges as the lines of the round before, for as
// many bytes, tell fit in this, so that their room weighs about as much
// however long the lines are. The first round of a case, whose lines may
// all carry the marker, takes a quarter of it in bytes. With two rounds'
// lines at hand, 300,000 values and 3*10^6 ranges peaked 3.4-3.9 MB above
// the run on one processor with 1 MiB here, 3.0-3.4 with 768 KiB and 2.4-2.7
// with 512 KiB, where cases of 10^7 values took 1.00, 1.00 and 1.08 times
// as long as with 1 MiB.
constexpr size_t roundText = size_t{3} << 18;

// Bytes of a case's ranges that the next round takes, at most, from what the
// last one took: `in` bytes whose lines took `out`.
struct RoundSize {
    size_t in = 1, out = 4;

    size_t most() const { return roundText * 7 / 8 * in / std::max<size_t>(out, 1); }
};

// Reads the Q ranges of a case of M padded slots and writes their answers:
// the ranges in the bytes at hand in rounds of the team, while the main
// thread reads the bytes after them and, as the team makes a round's lines,
// writes those of the round before. The rounds read only what
// is there, and never wait; the ranges that no round takes are answered as
// read, once the lines owed are written, and a read that waits for input
// comes only there: the last ranges of the case, those of input that comes
// a little at a time, those past a token that only the reader's own parse
// takes, and those of a token longer than lookBack bytes.
template <class Answers>
void answerInRounds(Reader& in, int32_t Q, int32_t M, const Answers& answers, kit::Writer& out, Team& team,
                    RoundBuffers& buffers)
{
    size_t owedPieces = 0; // pieces whose lines wait to be written, of the round whose pieces are in `owed`
    size_t owed = 0;
    const auto writeOwed = [&] {
        const PieceDone* const done = buffers.done(owed);
        for (size_t i = 0; i < owedPieces; ++i)
            out.put(std::string_view(buffers.text(owed) + i * Round::textEach, done[i].textEnd));
        owedPieces = 0;
    };
    const ReadingAhead ahead(in);
    RoundSize size;
    int32_t alone = 0; // ranges to read as read before the next round
    try {
        for (int32_t q = 0; q < Q;) {
            if (alone == 0 && static_cast<size_t>(in.end() - in.at()) < Reader::bytes / 2)
                in.readThere();
            const char* const from = in.at();
            const char* const limit =
                from + std::min({static_cast<size_t>(in.end() - from), 4 * static_cast<size_t>(Q - q), size.most()});
            const char* const cut = alone > 0 ? from : pastLastSpace(from, limit);
            if (static_cast<size_t>(cut - from) < roundLeast) {
                writeOwed();
                if (alone == 0)
                    alone = std::clamp(static_cast<int32_t>((limit - from) / 4), 1, Q - q);
                answerAsRead<roundsWay>(in, alone, M, answers, out);
                q += alone;
                alone = 0;
                continue;
            }
            const size_t into = owed ^ 1;
            PieceDone* const done = buffers.done(into);
            Round round(from, cut, M, in.numbersKernel(), buffers.numbers(), buffers.text(into), done);
            Round::RangeStep step(round, answers);
            in.aheadFrom(cut);
            team.together(step, [&] {
                writeOwed();
                in.readAhead();
            });
            const size_t n = step.pieces();
            owed = into;
            owedPieces = n;
            int32_t ranges = 0;
            size_t text = 0;
            for (size_t i = 0; i < n; ++i)
                ranges += done[i].ranges, text += done[i].textEnd;
            q += ranges;
            const char* const resume = round.resume();
            size = {static_cast<size_t>(resume - from), text};
            in.resumeAt(from, resume, round.lineEndsTo(resume));
            if (!done[n - 1].whole || ranges == 0)
                alone = std::min(std::max(static_cast<int32_t>((cut - resume) / 4), 1), Q - q);
            if (std::any_of(done, done + n, [](const PieceDone& p) { return p.answered < p.ranges; })) {
                // A piece whose buffer took too few lines: the round's lines written here, the
                // rest of that piece's answered from its numbers.
                for (size_t i = 0; i < n; ++i) {
                    out.put(std::string_view(round.textOf(i), done[i].textEnd));
                    const int32_t* const v = round.numbersOf(i);
                    writeRun<roundsWay>(out, answers, M, done[i].ranges - done[i].answered,
                             [&round, i, v, from = done[i].answered](int32_t k) { return round.ends(i, v, from + k); });
                }
                owedPieces = 0;
            }
        }
    } catch (const kit::InputError&) {
        writeOwed();
        throw;
    }
    writeOwed();
}

// Reads the values of a case of `size` in rounds of the team, each given to
// store(from, values) by the thread that stores them, after grow(n) has made
// room for the first n; reached(n) is told the n values stored so far as
// the rounds start, once the team has its threads, and once each round's are
// in. The main thread reads the bytes after each round's while the team
// parses them, and stores the round's before. A round takes at most twice as
// many bytes as values are left, which hold no more numbers than that; what
// no round takes, as for the ranges, is read as it comes.
template <class Grow, class Store, class Progress>
void readValuesInRounds(Reader& in, const CaseSize& size, Team& team, RoundBuffers& buffers, Grow&& grow,
                        const Store& store, Progress&& reached)
{
    reached(0);
    const ReadingAhead ahead(in);
    std::optional<Round> last; // parsed, its values not stored yet
    size_t lastPieces = 0, lastFrom = 0, round = 0;
    // The values of the last round stored, alone or as the next is parsed.
    const auto storeLast = [&](Round* next) {
        if (!last && next == nullptr)
            return;
        Round::ValueStep<Store> step(next, last ? &*last : nullptr, lastPieces, lastFrom, store);
        team.together(step, [&in] { in.readAhead(); });
        if (last)
            reached(lastFrom + static_cast<size_t>(last->stored()));
        last.reset();
    };
    std::array<int32_t, batch> some;
    bool alone = false; // the next batch read as it comes: the round before took no value
    for (int32_t i = 0; i < size.values;) {
        const int32_t left = size.values - i;
        if (!alone && static_cast<size_t>(in.end() - in.at()) < Reader::bytes / 2)
            in.readThere();
        const char* const from = in.at();
        const char* const limit = from + std::min(static_cast<size_t>(in.end() - from), 2 * static_cast<size_t>(left));
        const char* const cut = pastLastSpace(from, limit);
        if (alone || static_cast<size_t>(cut - from) < roundLeast) {
            storeLast(nullptr);
            const int32_t n = readBatch(in, std::span(some).first(static_cast<size_t>(std::min(left, batch))));
            grow(static_cast<size_t>(i + n));
            store(static_cast<size_t>(i), std::span<const int32_t>(some.data(), static_cast<size_t>(n)));
            i += n;
            reached(static_cast<size_t>(i));
            alone = false;
            continue;
        }
        round ^= 1;
        Round next(from, cut, size.padded, in.numbersKernel(), buffers.numbers(round), nullptr, buffers.done(round));
        in.aheadFrom(cut);
        storeLast(&next);
        lastPieces = next.planValues();
        lastFrom = static_cast<size_t>(i);
        grow(static_cast<size_t>(i + next.stored()));
        i += next.stored();
        const char* const resume = next.resume();
        in.resumeAt(from, resume, next.lineEndsTo(resume));
        alone = next.stored() == 0; // the next token is one that only the reader's own parse takes
        last.emplace(next);
    }
    storeLast(nullptr);
}

// The values of a case as its plan says, in rounds of a team of
// plan.valuesTeam of the run's helpers, readValuesInRounds() given `grow`,
// `store` and `reached`; false, with nothing read, where the plan has no
// such team or the system grants neither its threads nor the rounds'
// buffers.
template <class Grow, class Store, class Progress>
bool readValuesByTeam(Reader& in, const CasePlan& plan, Helpers& helpers, Grow&& grow, const Store& store,
                      Progress&& reached)
{
    if (plan.valuesTeam == 0)
        return false;
    RoundBuffers buffers(false);
    Team team(helpers, plan.valuesTeam);
    if (team.size() == 0 || !buffers.ready())
        return false;
    readValuesInRounds(in, plan.size, team, buffers, grow, store, reached);
    return true;
}

// The values of a case of `plan.size` into `slots`, emptied first, or into
// the slots `apart`, as they come, in rounds of the helpers where the plan
// and the system give them (readValuesByTeam()), and otherwise as read
// (reader.hpp); then its first filler slot where it has one. Each time
// values are in, `reached(n)` is told the n stored so far.
template <class Progress>
void readCaseValues(Reader& in, const CasePlan& plan, Slots& slots, Helpers& helpers, Progress&& reached)
{
    slots.clear();
    Slot* to = slots.data();
    const auto grow = [&slots, &to](size_t n) {
        slots.resize(n); // their X left for the build of X
        to = slots.data();
    };
    const auto store = [&to](size_t from, std::span<const int32_t> values) {
        for (size_t k = 0; k < values.size(); ++k)
            to[from + k].value = values[k];
    };
    if (!readValuesByTeam(in, plan, helpers, grow, store, reached))
        return readValues(in, plan.size, slots, reached);
    if (slots.size() < plan.size.stored)
        slots.push_back({0, filler});
}
template <class Progress>
void readCaseValues(Reader& in, const CasePlan& plan, const Apart& apart, Helpers& helpers, Progress&& reached)
{
    const auto store = [&apart](size_t from, std::span<const int32_t> values) {
        std::copy(values.begin(), values.end(), &apart.value(from));
    };
    if (!readValuesByTeam(in, plan, helpers, [](size_t) {}, store, reached))
        return readValues(in, plan.size, apart, reached);
    if (static_cast<size_t>(plan.size.values) < plan.size.stored)
        apart.value(plan.size.stored - 1) = filler;
}

// Reads the Q ranges of a case and writes their answers, as its plan says:
// in rounds of a team of plan.rangesTeam of the run's helpers, where the
// system grants it and the rounds' buffers; otherwise as read, the way
// plan.runWay says.
template <class Answers>
void answerRanges(Reader& in, int32_t Q, const CasePlan& plan, const Answers& answers, kit::Writer& out,
                  Helpers& helpers)
{
    if (plan.rangesTeam > 0) {
        Team team(helpers, plan.rangesTeam);
        RoundBuffers buffers(true);
        if (team.size() > 0 && buffers.ready())
            return answerInRounds(in, Q, plan.size.padded, answers, out, team, buffers);
    }
    if (plan.runWay == RunWay::fused)
        answerAsRead<RunWay::fused>(in, Q, plan.size.padded, answers, out);
    else
        answerAsRead<RunWay::split>(in, Q, plan.size.padded, answers, out);
}

} // namespace unique
