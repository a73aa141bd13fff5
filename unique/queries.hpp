// The ranges of a case read and answered from its PrefixAnswers, in one of
// two ways: each range as soon as it is read, for a case that fits in the
// cache, or a chunk of ranges at a time, for the rest, with what each reads
// fetched ahead, and a large chunk by a team of helpers too. Both take the
// range's slots and the answer's lines from answer.hpp.
#pragma once

#include "../common/filter.hpp"
#include "answer.hpp"
#include "helpers.hpp"
#include "knobs.hpp"
#include "memory.hpp"
#include "prefix.hpp"
#include "reader.hpp"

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

constexpr int32_t lead = 16;             // ranges between the fetch of what a range reads and its answer
constexpr int32_t chunkLeast = 1 << 10;  // ranges in a chunk, at least,
constexpr int32_t chunkMost = 1 << 18;   // and at most,
constexpr int32_t slotsPerRange = 16;    // and otherwise one for every 16 slots of the case, so that a
                                         // chunk's room weighs some 1 byte a slot at most
constexpr int32_t sliceRanges = 1 << 12; // ranges of a slice of a chunk that a team answers, at most,
constexpr int32_t slicesEach = 4;        // and otherwise so that each thread has four to take

// Whether a case of M padded slots takes its ranges a chunk at a time: where
// its chunks may reach answerTogetherFrom ranges, which a team of helpers
// answers. The others are answered as read, which for cases of 2^16 + 1 to
// 2^18 values took 0.90 to 0.97 times as long as a chunk at a time.
inline bool takesChunks(int32_t M)
{
    return std::clamp(M / slotsPerRange, chunkLeast, chunkMost) >= answerTogetherFrom;
}

// Answers the ranges of a case a chunk at a time. It holds the chunk of
// ranges as read, their answers and, where helpers write them, their lines:
// one for each case, whose room goes with it. The main thread alone reads
// the ranges and writes the lines out, in input order.
class ChunkedAnswers {
public:
    explicit ChunkedAnswers(Helpers& from) : helpers(from) {}

    // Reads the Q ranges of a case of M padded slots and writes their
    // answers: the answers of every range read, also when the input fails.
    // The ranges pending are answered when the chunk is full, and before a
    // read that may wait for input. A case whose chunks may reach
    // answerTogetherFrom ranges takes a team of the run's helpers for its
    // ranges.
    void answer(Reader& in, int32_t Q, int32_t M, const PrefixAnswers& answers, kit::Writer& out)
    {
        const int32_t most = std::clamp(M / slotsPerRange, chunkLeast, chunkMost);
        Team team(helpers, std::min(Q, most) >= answerTogetherFrom ? helpers.count() : 0);
        prepare(std::min(Q, most), team);
        int32_t pending = 0; // ranges read and not yet answered
        Range* const chunk = ranges.data(); // kept in a register, as stores to it cannot move it
        std::array<int32_t, batch> ends;
        try {
            for (int32_t q = 0; q < Q;) {
                if (in.mayWait() && pending > 0) [[unlikely]]
                    pending = answerChunk(pending, answers, out, team);
                const int32_t n = readEnds(in, ends, std::min(Q - q, most - pending));
                for (int32_t k = 0; k < n; k += 2)
                    chunk[pending++] = slotsOf(ends[static_cast<size_t>(k)], ends[static_cast<size_t>(k + 1)], M);
                q += n / 2;
                if (pending == most)
                    pending = answerChunk(pending, answers, out, team);
            }
        } catch (const kit::InputError&) {
            answerChunk(pending, answers, out, team);
            throw;
        }
        answerChunk(pending, answers, out, team);
    }

    // The answers of the ranges `chunk`, in their order, as answer() gives
    // those of a chunk it has read, and their lines as it writes them: for
    // the tests.
    std::span<const Answer> answered(std::span<const Range> chunk, const PrefixAnswers& answers, Team& team)
    {
        const auto n = static_cast<int32_t>(chunk.size());
        prepare(n, team);
        std::copy(chunk.begin(), chunk.end(), ranges.begin());
        answerRanges(n, answers, team);
        return std::span(found).first(chunk.size());
    }
    std::string written(std::span<const Range> chunk, const PrefixAnswers& answers, Team& team)
    {
        const auto n = static_cast<int32_t>(chunk.size());
        prepare(n, team);
        std::copy(chunk.begin(), chunk.end(), ranges.begin());
        std::string lines;
        const auto put = [&lines](std::string_view s) { lines += s; };
        writeChunk(answerRanges(n, answers, team), put);
        return lines;
    }

private:
    // Room for a chunk of n ranges, once for the case; and for their lines,
    // where the team has helpers to write them and the system grants it.
    void prepare(int32_t n, const Team& team)
    {
        if (n <= 0)
            return;
        ranges.resize(static_cast<size_t>(n));
        found.resize(static_cast<size_t>(n));
        if (team.size() > 0 && n >= answerTogetherFrom) {
            try {
                text.emplace(static_cast<size_t>(n) * (answerTextMost + answerTextRoom));
                textEnds.resize(static_cast<size_t>(n));
            } catch (const std::bad_alloc&) {
                text.reset();
            }
        }
    }

    // How a chunk was answered: in slices of `width` ranges, their lines
    // written by the team where `lines` says so.
    struct Sliced {
        int32_t n, width;
        size_t slices;
        bool lines;
    };

    // Where slice s of `width` ranges writes its lines: as many bytes as its
    // ranges' lines may take, and each answer's room past them.
    static size_t textStart(size_t s, int32_t width)
    {
        return s * static_cast<size_t>(width) * answerTextMost + s * answerTextRoom;
    }

    // Answers the first n ranges of the chunk and writes their answers in
    // input order; returns how many are left pending, none.
    int32_t answerChunk(int32_t n, const PrefixAnswers& answers, kit::Writer& out, Team& team)
    {
        const Sliced done = answerRanges(n, answers, team);
        if (done.lines)
            writeChunk(done, [&out](std::string_view s) { out.put(s); });
        else
            for (int32_t k = 0; k < n; ++k)
                writeAnswer(out, found[static_cast<size_t>(k)]);
        return 0;
    }

    // The lines of a chunk answered, to `put` in pieces of at most
    // textPiece bytes: those the team wrote, or else each answer's.
    template <class Put> void writeChunk(const Sliced& done, Put put)
    {
        constexpr size_t textPiece = size_t{1} << 16;
        if (done.lines) {
            for (size_t s = 0; s < done.slices; ++s)
                for (size_t at = textStart(s, done.width); at < textEnds[s]; at += textPiece)
                    put(std::string_view(text->get() + at, std::min(textPiece, textEnds[s] - at)));
            return;
        }
        std::array<char, answerTextRoom> one;
        for (int32_t k = 0; k < done.n; ++k)
            put(std::string_view(one.data(), static_cast<size_t>(textOf(one.data(), found[static_cast<size_t>(k)]) - one.data())));
    }

    // The answers of the first n ranges of the chunk. A chunk of
    // answerTogetherFrom ranges or more is answered in slices, each by the
    // caller or a helper of the team, where it has helpers, who then write
    // each slice's lines too where the room for them was granted.
    Sliced answerRanges(int32_t n, const PrefixAnswers& answers, Team& team)
    {
        const bool together = n >= answerTogetherFrom && team.size() > 0;
        const int32_t width = together ? std::clamp(n / (slicesEach * (team.size() + 1)), 1, sliceRanges) : max(n, 1);
        const Sliced done{n, width, static_cast<size_t>((n + width - 1) / width), together && text.has_value()};
        Pieces slices(done.slices);
        const auto job = [&](int32_t, const Team::Stop& stop) {
            for (size_t s = slices.next(stop); s < slices.size(); s = slices.next(stop)) {
                const auto from = static_cast<int32_t>(s) * width, to = std::min(from + width, n);
                answerSlice(from, to, answers);
                if (done.lines) {
                    char* p = text->get() + textStart(s, width);
                    for (int32_t k = from; k < to; ++k)
                        p = textOf(p, found[static_cast<size_t>(k)]);
                    textEnds[s] = static_cast<size_t>(p - text->get());
                }
            }
        };
        team.together(job);
        return done;
    }

    // Answers the ranges from..to-1 into `found`, fetching what each reads
    // `lead` ranges ahead.
    void answerSlice(int32_t from, int32_t to, const PrefixAnswers& answers)
    {
        const Range* const r = ranges.data();
        Answer* const into = found.data();
        for (int32_t k = from; k < std::min(from + lead, to); ++k)
            answers.prefetch(r[k]);
        for (int32_t k = from; k < to; ++k) {
            if (k + lead < to)
                answers.prefetch(r[k + lead]);
            into[k] = answers.of(r[k]);
        }
    }

    Helpers& helpers;
    Array<Range> ranges;
    Array<Answer> found;             // in input order
    std::optional<Room<char>> text;  // the lines of each slice, where the team writes them
    Array<size_t> textEnds;          // where each slice's lines end
};

} // namespace unique
