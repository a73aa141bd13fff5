// The ranges of a case read and answered from its PrefixAnswers, in one of
// three ways: each range as soon as it is read, for a case that fits in the
// cache; where the run has helpers, the ranges at hand parsed and answered by
// a team in rounds (rounds.hpp), for a case whose ranges are answered a chunk
// at a time otherwise; and a chunk of ranges at a time, with what each reads
// fetched ahead, and a large chunk by a team of helpers too. All take the
// range's slots and the answer's lines from answer.hpp.
#pragma once

#include "../common/filter.hpp"
#include "answer.hpp"
#include "helpers.hpp"
#include "knobs.hpp"
#include "memory.hpp"
#include "prefix.hpp"
#include "reader.hpp"
#include "rounds.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
// as soon as the numbers at hand are read, having asked for what each reads
// first. Before it waits for more input, the reader writes them out.
inline void answerAsRead(Reader& in, int32_t Q, int32_t M, const PrefixAnswers& answers, kit::Writer& out)
{
    std::array<int32_t, batch> ends;
    std::array<Range, batch / 2> read;
    for (int32_t q = 0; q < Q;) {
        const int32_t n = readEnds(in, ends, Q - q) / 2;
        for (int32_t k = 0; k < n; ++k) {
            read[static_cast<size_t>(k)] = slotsOf(ends[static_cast<size_t>(2 * k)], ends[static_cast<size_t>(2 * k + 1)], M);
            answers.prefetch(read[static_cast<size_t>(k)]);
        }
        for (int32_t k = 0; k < n; ++k)
            writeAnswer(out, answers.of(read[static_cast<size_t>(k)]));
        q += n;
    }
}

constexpr int32_t chunkLeast = 1 << 10;  // ranges in a chunk, at least,
constexpr int32_t chunkMost = 1 << 18;   // and at most,
constexpr int32_t slotsPerRange = 16;    // and otherwise one for every 16 slots of the case, so that a
                                         // chunk's room weighs some 1 byte a slot at most
constexpr int32_t sliceRanges = 1 << 12; // ranges of a slice of a chunk that a team answers, at most,
constexpr int32_t slicesEach = 4;        // and otherwise so that each thread has four to take

// Helpers that answer a case's chunks, at most: four keep up with the main
// thread's reading of the next chunk, and more only run each other slower
// over the memory they share. On 15 processors, against eight, cases of
// 2*10^6 and 10^7 values took 0.92-0.95 times the CPU time at 0.97-1.01
// times the wall time; two took 1.03-1.07 times the wall time.
constexpr int32_t answerHelpersMost = 4;

// Whether a case of M padded slots takes its ranges a chunk at a time: where
// its chunks may reach answerTogetherFrom ranges, which a team of helpers
// answers. The others are answered as read, which for cases of 2^16 + 1 to
// 2^18 values took 0.90 to 0.97 times as long as a chunk at a time.
inline bool takesChunks(int32_t M)
{
    return std::clamp(M / slotsPerRange, chunkLeast, chunkMost) >= answerTogetherFrom;
}

// Answers the ranges of a case in rounds of a team, or a chunk at a time. It
// holds the rooms of the rounds, and the chunks of ranges as read, their
// answers and, where helpers write them, their lines: one for each case,
// whose room goes with it. The main thread alone reads the input and writes
// the lines out, in input order. Where a case has more ranges than a chunk
// holds and a team of helpers, its chunks hold half as many, and the helpers
// answer each full chunk, and write its lines, while the main thread reads
// the next into a chunk of its own: two chunks in the room of one.
class ChunkedAnswers {
public:
    explicit ChunkedAnswers(Helpers& from) : helpers(from) {}

    // Reads the Q ranges of a case of M padded slots and writes their
    // answers: the answers of every range read, also when the input fails,
    // and before a read that may wait for input. Where the run has helpers
    // and the system grants a team of up to answerHelpersMost of them and
    // the rooms of the rounds, in rounds; otherwise a chunk at a time, a case
    // whose chunks may reach answerTogetherFrom ranges with such a team.
    // Against chunks that the helpers answer while the main thread reads the
    // next, rounds took cases of 2*10^6 and 10^7 values 0.78-0.92 times as
    // long on 15 processors, at 1.01-1.05 times the CPU time, whether a line
    // held a range, a number or every range.
    void answer(Reader& in, int32_t Q, int32_t M, const PrefixAnswers& answers, kit::Writer& out)
    {
        const int32_t most = std::clamp(M / slotsPerRange, chunkLeast, chunkMost);
        if (helpers.count() > 0) {
            Team team(helpers, answerHelpersMost);
            if (team.size() > 0 && rounds.ready()) {
                answerInRounds(in, Q, M, most, answers, out, team);
                return;
            }
        }
        Team team(helpers, std::min(Q, most) >= answerTogetherFrom ? answerHelpersMost : 0);
        prepareChunks(Q, most, team);
        answerChunks(in, Q, M, answers, out, team);
    }

    // The answers of the ranges `chunk`, in their order, as answer() gives
    // those of a chunk it has read, and their lines as it writes them: for
    // the tests.
    std::span<const Answer> answered(std::span<const Range> chunk, const PrefixAnswers& answers, Team& team)
    {
        Chunk& c = chunks[0];
        const auto n = static_cast<int32_t>(chunk.size());
        prepare(c, n, team);
        std::copy(chunk.begin(), chunk.end(), c.ranges.begin());
        answerRanges(c, n, answers, team);
        return std::span(c.found).first(chunk.size());
    }
    std::string written(std::span<const Range> chunk, const PrefixAnswers& answers, Team& team)
    {
        Chunk& c = chunks[0];
        const auto n = static_cast<int32_t>(chunk.size());
        prepare(c, n, team);
        std::copy(chunk.begin(), chunk.end(), c.ranges.begin());
        std::string lines;
        const auto put = [&lines](std::string_view s) { lines += s; };
        writeChunk(c, answerRanges(c, n, answers, team), put);
        return lines;
    }

private:
    // A chunk: its ranges, their answers, and where helpers write them, the
    // lines of each slice and where they end.
    struct Chunk {
        Array<Range> ranges;
        Array<Answer> found; // in input order
        std::optional<Room<char>> text;
        Array<size_t> textEnds;

        void giveBack()
        {
            unique::giveBack(ranges);
            unique::giveBack(found);
            text.reset();
            unique::giveBack(textEnds);
        }
    };

    // How a chunk was answered: in slices of `width` ranges, their lines
    // written by the team where `lines` says so.
    struct Sliced {
        int32_t n, width;
        size_t slices;
        bool lines;
    };

    // A round of a team over a chunk's slices: each slice's answers, and its
    // lines where `done` says so.
    class Round {
    public:
        Round(Chunk& c, const PrefixAnswers& a, const Sliced& d) : chunk(c), answers(a), done(d), slices(d.slices) {}

        void operator()(int32_t, const Team::Stop& stop)
        {
            for (size_t s = slices.next(stop); s < slices.size(); s = slices.next(stop)) {
                const auto from = static_cast<int32_t>(s) * done.width, to = std::min(from + done.width, done.n);
                answerSlice(chunk, from, to, answers);
                if (done.lines) {
                    char* p = chunk.text->get() + textStart(s, done.width);
                    for (int32_t k = from; k < to; ++k)
                        p = textOf(p, chunk.found[static_cast<size_t>(k)]);
                    chunk.textEnds[s] = static_cast<size_t>(p - chunk.text->get());
                }
            }
        }

        Chunk& chunk;
        const PrefixAnswers& answers;
        Sliced done;

    private:
        Pieces slices;
    };

    // Room for the chunks of Q ranges, `most` at a time: two chunks of half
    // as many, for the team to answer one while the other is read, where the
    // team has helpers, Q is more than `most` and the system grants it; and
    // otherwise one.
    void prepareChunks(int32_t Q, int32_t most, const Team& team)
    {
        beside = team.size() > 0 && Q > most && prepareBeside(most / 2, team);
        each = beside ? most / 2 : std::min(Q, most);
        if (!beside)
            prepare(chunks[0], each, team);
    }

    // Reads the next Q ranges into the chunks prepared and writes their
    // answers: the answers of every range read, also when the input fails.
    // The ranges pending, and the chunk the helpers answer, are answered and
    // written when the next chunk is full, before a read that may wait for
    // input, and at the end.
    void answerChunks(Reader& in, int32_t Q, int32_t M, const PrefixAnswers& answers, kit::Writer& out, Team& team)
    {
        size_t reading = 0;  // the chunk the ranges are read into
        int32_t pending = 0; // ranges read into it and not yet answered
        std::array<int32_t, batch> ends;
        const auto settle = [&] {
            land(team, out);
            answerChunk(chunks[reading], pending, answers, out, team);
            pending = 0;
        };
        try {
            for (int32_t q = 0; q < Q;) {
                if (in.mayWait() && (pending > 0 || flying)) [[unlikely]]
                    settle();
                Range* const chunk = chunks[reading].ranges.data(); // in a register, as stores to it cannot move it
                const int32_t n = readEnds(in, ends, std::min(Q - q, each - pending));
                for (int32_t k = 0; k < n; k += 2)
                    chunk[pending++] = slotsOf(ends[static_cast<size_t>(k)], ends[static_cast<size_t>(k + 1)], M);
                q += n / 2;
                if (pending < each)
                    continue;
                if (beside) {
                    land(team, out);
                    launch(chunks[reading], pending, answers, team);
                    reading ^= 1;
                } else {
                    answerChunk(chunks[reading], pending, answers, out, team);
                }
                pending = 0;
            }
        } catch (const kit::InputError&) {
            settle();
            throw;
        }
        settle();
    }

    // Room in `c` for a chunk of n ranges, once for the case; and for their
    // lines, where the team has helpers to write them, as it has for a chunk
    // of answerTogetherFrom ranges or for one answered `beside` the reading,
    // and the system grants it.
    static void prepare(Chunk& c, int32_t n, const Team& team, bool beside = false)
    {
        if (n <= 0)
            return;
        c.ranges.resize(static_cast<size_t>(n));
        c.found.resize(static_cast<size_t>(n));
        if (team.size() > 0 && (beside || n >= answerTogetherFrom)) {
            try {
                c.text.emplace(static_cast<size_t>(n) * (answerTextMost + answerTextRoom));
                c.textEnds.resize(static_cast<size_t>(n));
            } catch (const std::bad_alloc&) {
                c.text.reset();
            }
        }
    }

    // Room for two chunks of n ranges each and their lines, for the helpers
    // to answer one while the other is read; false, and none, where the
    // system refuses it.
    bool prepareBeside(int32_t n, const Team& team)
    {
        try {
            prepare(chunks[0], n, team, true);
            prepare(chunks[1], n, team, true);
            return true;
        } catch (const std::bad_alloc&) {
            for (Chunk& c : chunks)
                c.giveBack();
            return false;
        }
    }

    // Where slice s of `width` ranges writes its lines: as many bytes as its
    // ranges' lines may take, and each answer's room past them.
    static size_t textStart(size_t s, int32_t width)
    {
        return s * static_cast<size_t>(width) * answerTextMost + s * answerTextRoom;
    }

    // The slices of n ranges for `threads` threads: some slicesEach for each,
    // of sliceRanges at most; their lines written where `lines`.
    static Sliced sliced(int32_t n, int32_t threads, bool lines)
    {
        const int32_t width = std::clamp(n / (slicesEach * threads), 1, sliceRanges);
        return {n, width, static_cast<size_t>((n + width - 1) / width), lines};
    }

    // Answers the first n ranges of chunk c and writes their answers in
    // input order.
    void answerChunk(Chunk& c, int32_t n, const PrefixAnswers& answers, kit::Writer& out, Team& team)
    {
        put(c, answerRanges(c, n, answers, team), out);
    }

    // The lines of the first `done.n` ranges of chunk c, answered, to `out`.
    void put(Chunk& c, const Sliced& done, kit::Writer& out)
    {
        if (done.lines)
            writeChunk(c, done, [&out](std::string_view s) { out.put(s); });
        else
            for (int32_t k = 0; k < done.n; ++k)
                writeAnswer(out, c.found[static_cast<size_t>(k)]);
    }

    // The first n ranges of chunk c, a full chunk, answered in slices by the
    // team's helpers alone, who write their lines too where the room for them
    // was granted, while the caller goes on; land() waits for them.
    void launch(Chunk& c, int32_t n, const PrefixAnswers& answers, Team& team)
    {
        flying.emplace(c, answers, sliced(n, team.size(), c.text.has_value()));
        team.start(*flying);
    }

    // The chunk that the helpers answer, once they are done, written to
    // `out`; nothing where none is.
    void land(Team& team, kit::Writer& out)
    {
        if (!flying)
            return;
        team.finish();
        put(flying->chunk, flying->done, out);
        flying.reset();
    }

    // The lines of a chunk answered, to `put` in pieces of at most
    // textPiece bytes: those the team wrote, or else each answer's.
    template <class Put> static void writeChunk(const Chunk& c, const Sliced& done, Put put)
    {
        constexpr size_t textPiece = size_t{1} << 16;
        if (done.lines) {
            for (size_t s = 0; s < done.slices; ++s)
                for (size_t at = textStart(s, done.width); at < c.textEnds[s]; at += textPiece)
                    put(std::string_view(c.text->get() + at, std::min(textPiece, c.textEnds[s] - at)));
            return;
        }
        std::array<char, answerTextRoom> one;
        for (int32_t k = 0; k < done.n; ++k)
            put(std::string_view(one.data(),
                                 static_cast<size_t>(textOf(one.data(), c.found[static_cast<size_t>(k)]) - one.data())));
    }

    // The answers of the first n ranges of chunk c. A chunk of
    // answerTogetherFrom ranges or more is answered in slices, each by the
    // caller or a helper of the team, where it has helpers, who then write
    // each slice's lines too where the room for them was granted.
    static Sliced answerRanges(Chunk& c, int32_t n, const PrefixAnswers& answers, Team& team)
    {
        const bool together = n >= answerTogetherFrom && team.size() > 0;
        const Sliced done = together ? sliced(n, team.size() + 1, c.text.has_value()) : Sliced{n, max(n, 1), 1, false};
        Round round(c, answers, done);
        if (together) {
            team.together(round);
        } else {
            const Team::Stop none{false};
            round(0, none);
        }
        return done;
    }

    // Answers the ranges from..to-1 of chunk c into its answers, fetching
    // what each reads `lead` ranges ahead.
    static void answerSlice(Chunk& c, int32_t from, int32_t to, const PrefixAnswers& answers)
    {
        const Range* const r = c.ranges.data();
        Answer* const into = c.found.data();
        for (int32_t k = from; k < std::min(from + lead, to); ++k)
            answers.prefetch(r[k]);
        for (int32_t k = from; k < to; ++k) {
            if (k + lead < to)
                answers.prefetch(r[k + lead]);
            into[k] = answers.of(r[k]);
        }
    }

    // Reads the Q ranges of a case of M padded slots and writes their
    // answers: the ranges in the bytes at hand in rounds of the team, each
    // round's lines written while the team parses the next. The ranges that
    // no round takes are read here and answered a chunk at a time: the last
    // of the case, those of input that comes a little at a time, those past
    // a token that only the reader takes, and those of a token longer than
    // lookBack bytes.
    void answerInRounds(Reader& in, int32_t Q, int32_t M, int32_t most, const PrefixAnswers& answers, kit::Writer& out,
                        Team& team)
    {
        size_t pending = 0; // pieces whose lines wait to be written, of the round in rooms `owed`
        size_t owed = 0;
        const auto writeOwed = [&] {
            const Piece* const done = rounds.done(owed);
            for (size_t i = 0; i < pending; ++i)
                out.put(std::string_view(rounds.text(owed) + i * BytesRound::textEach, done[i].textEnd));
            pending = 0;
        };
        int32_t alone = 0; // ranges to read here before the next round
        try {
            for (int32_t q = 0; q < Q;) {
                if (alone == 0 && static_cast<size_t>(in.end() - in.at()) < Reader::bytes / 2) {
                    if (in.at() == in.end())
                        writeOwed();
                    in.readOn();
                }
                const char* const from = in.at();
                const char* const limit =
                    from + std::min(static_cast<size_t>(in.end() - from), 4 * static_cast<size_t>(Q - q));
                const char* const cut = alone > 0 ? from : pastLastSpace(from, limit);
                if (static_cast<size_t>(cut - from) < roundLeast) {
                    writeOwed();
                    if (alone == 0)
                        alone = std::clamp(static_cast<int32_t>((limit - from) / 4), 1, Q - q);
                    answerAlone(in, alone, M, most, answers, out, team);
                    q += alone;
                    alone = 0;
                    continue;
                }
                const size_t into = pending > 0 ? owed ^ 1 : owed;
                Piece* const done = rounds.done(into);
                BytesRound round(from, cut, M, in.numbersKernel(), rounds.numbers(), rounds.text(into), done);
                BytesRound::Parse parse(round);
                team.together(parse);
                const size_t n = round.plan();
                BytesRound::Answer answer(round, n, answers);
                team.together(answer, writeOwed);
                owed = into;
                pending = n;
                int32_t ranges = 0;
                for (size_t i = 0; i < n; ++i)
                    ranges += done[i].ranges;
                q += ranges;
                in.skipTo(round.resume(n));
                if (!done[n - 1].whole || ranges == 0)
                    alone = std::min(std::max(static_cast<int32_t>((cut - in.at()) / 4), 1), Q - q);
                if (std::any_of(done, done + n, [](const Piece& p) { return p.answered < p.ranges; })) {
                    // A piece whose room took too few lines: the round's lines written here, the rest
                    // of that piece's answered from its numbers; those of the round before are out.
                    for (size_t i = 0; i < n; ++i) {
                        out.put(std::string_view(round.textOf(i), done[i].textEnd));
                        for (int32_t r = done[i].answered; r < done[i].ranges; ++r) {
                            const auto [a, b] = round.ends(i, round.numbersOf(i), r);
                            writeAnswer(out, answers.of(slotsOf(a, b, M)));
                        }
                    }
                    pending = 0;
                }
            }
        } catch (const kit::InputError&) {
            writeOwed();
            throw;
        }
        writeOwed();
    }

    // Reads the next n ranges and answers them a chunk at a time, in chunks
    // prepared for the case and grown for more ranges, up to `most` a chunk;
    // or as read, once the system refuses their room.
    void answerAlone(Reader& in, int32_t n, int32_t M, int32_t most, const PrefixAnswers& answers, kit::Writer& out,
                     Team& team)
    {
        if (each >= 0 && !beside && each < std::min(n, most)) {
            try {
                prepareChunks(n, most, team);
            } catch (const std::bad_alloc&) {
                each = -1;
            }
        }
        if (each > 0)
            answerChunks(in, n, M, answers, out, team);
        else
            answerAsRead(in, n, M, answers, out);
    }

    Helpers& helpers;
    RoundRooms rounds;
    std::array<Chunk, 2> chunks;
    bool beside = false; // chunks answered by the helpers while the next is read,
    int32_t each = 0;    // of this many ranges, once prepared; -1 where the system refused the room
    std::optional<Round> flying; // the round of the chunk that the helpers answer while the caller reads
};

} // namespace unique
